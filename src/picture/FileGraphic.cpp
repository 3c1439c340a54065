/*
 * Moves file bytes in whole, up to the kind's own limit, and back out unchanged.
 */
#include "picture/FileGraphic.h"

void TFileGraphic::LoadFromFile(const std::string& name) {
    FileBytes bytes;
    if (!ReadWholeFileUpTo(name, MaxFileBytes(), bytes)) RefuseLargeFile();
    LoadFromBytes(std::move(bytes));
}

void TFileGraphic::SaveToSink(ByteSink& sink) const { sink.Write(file_.data(), file_.size()); }
