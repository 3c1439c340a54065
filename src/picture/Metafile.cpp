#include "picture/Metafile.h"

#include "picture/Exceptions.h"

// Placeholder until the reader lands.
TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::LoadFromBytes(FileBytes&&) { throw EInvalidGraphic(messages::kMetafileInvalid); }
void TMetafile::Paint(const TRect&, ArgbTarget) const {}
void TMetafile::SaveToSink(ByteSink& sink) const { sink.Write(data_.data(), data_.size()); }
