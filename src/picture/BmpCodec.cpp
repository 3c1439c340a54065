#include "picture/BmpCodec.h"

#include "picture/Exceptions.h"

// Placeholder until the full reader and writer land.
void ReadBmp(std::span<const std::uint8_t> file, TBitmap& out) {
    if (file.empty()) {
        out.Allocate(0, 0, DibFormat::Display());
        return;
    }
    throw EInvalidGraphic(messages::kBitmapInvalid);
}

void WriteBmp(const TBitmap&, ByteSink&) {}
