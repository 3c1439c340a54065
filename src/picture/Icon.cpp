#include "picture/Icon.h"

#include "picture/Exceptions.h"

// Placeholder until the reader lands.
TIcon::TIcon() = default;
TIcon::~TIcon() = default;

void TIcon::LoadFromBytes(FileBytes&&) { throw EInvalidGraphic(messages::kIconInvalid); }
void TIcon::Paint(const TRect&, ArgbTarget) const {}
void TIcon::SaveToSink(ByteSink& sink) const { sink.Write(data_.data(), data_.size()); }
