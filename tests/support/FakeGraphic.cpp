#include "support/FakeGraphic.h"

// Loads nothing and paints nothing: what matters is only that it is there.
void FakeGraphic::LoadFromFile(const std::string&) {}
void FakeGraphic::Paint(const TRect&, ArgbTarget) const {}
void FakeGraphic::SaveToSink(ByteSink& sink) const { sink.Write("fake", 4); }
