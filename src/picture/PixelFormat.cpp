#include "picture/PixelFormat.h"

#include <bit>
#include <limits>

DibFormat DibFormat::Display() { return DibFormat{}; }

void DibFormat::SetDefaultMasks() {
    if (bitFields) return;
    if (bitCount == 16)
        masks = kMasks555;
    else if (bitCount == 32)
        masks = kMasks888;
    else
        masks = ChannelMasks{};
}

std::size_t DibStride(std::int64_t width, int bitCount) {
    if (width < 0 || bitCount <= 0) return 0;
    const std::uint64_t bits = std::uint64_t(width) * std::uint64_t(bitCount);
    if (bits / std::uint64_t(bitCount) != std::uint64_t(width)) return 0;
    const std::uint64_t bytes = DibRowBytes(std::uint64_t(width), std::uint64_t(bitCount));
    if (bytes > std::numeric_limits<std::size_t>::max() / 2) return 0;
    return std::size_t(bytes);
}

ChannelShift ChannelShift::Of(std::uint32_t mask) {
    ChannelShift c;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.bits = std::countr_one(mask >> c.shift);
    c.mask = std::uint32_t(((std::uint64_t(1) << c.bits) - 1) << c.shift);
    return c;
}

std::uint8_t ChannelShift::Expand(std::uint32_t raw) const {
    if (bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t(1) << bits) - 1;
    const std::uint64_t v = std::uint64_t(raw & mask) >> shift;
    if (bits == 8) return std::uint8_t(v);
    return std::uint8_t((v * 255 + max / 2) / max);
}

std::uint32_t ChannelShift::Compress(std::uint8_t value) const {
    if (bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t(1) << bits) - 1;
    const std::uint64_t v = bits == 8 ? value : (std::uint64_t(value) * max + 127) / 255;
    return std::uint32_t(v << shift) & mask;
}
