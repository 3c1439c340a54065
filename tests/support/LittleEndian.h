#pragma once

// Little-endian numbers in hand-built file bytes, as BMP, icon and metafile
// layouts store them. Reads and writes at an offset check it (vector::at):
// a fixture that reaches past its bytes is a mistake in the test.

#include <cstddef>
#include <cstdint>
#include <vector>

inline void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b.at(at) = std::uint8_t(v);
    b.at(at + 1) = std::uint8_t(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
inline void Append16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.resize(b.size() + 2);
    Put16(b, b.size() - 2, v);
}
inline void Append32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.resize(b.size() + 4);
    Put32(b, b.size() - 4, v);
}
inline std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b.at(at) | (b.at(at + 1) << 8));
}
inline std::uint32_t Get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Get16(b, at) | (std::uint32_t(Get16(b, at + 2)) << 16);
}

// Bytes built field by field, so that a fixture reads like the layout it
// spells out: `w.U8('B').U8('M').U32(size)`.
class ByteWriter {
public:
    ByteWriter& U8(unsigned v) {
        bytes_.push_back(std::uint8_t(v));
        return *this;
    }
    ByteWriter& U16(unsigned v) {
        Append16(bytes_, v);
        return *this;
    }
    ByteWriter& U32(std::uint32_t v) {
        Append32(bytes_, v);
        return *this;
    }
    ByteWriter& I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    ByteWriter& Raw(const std::vector<std::uint8_t>& v) {
        bytes_.insert(bytes_.end(), v.begin(), v.end());
        return *this;
    }
    ByteWriter& Fill(std::size_t n, std::uint8_t v = 0) {
        bytes_.insert(bytes_.end(), n, v);
        return *this;
    }
    std::size_t Size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& Get() const { return bytes_; }
    operator const std::vector<std::uint8_t>&() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};
