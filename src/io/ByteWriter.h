#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Numbers written into bytes in memory, field after field, as the file
// layouts store them: the counterpart of ByteReader, little-endian like it.
// A writer builds the headers and tables of a file it is about to save, and
// tests build their fixtures with it, so that both read like the layout they
// spell out: `w.U8('B').U8('M').U32(size)`.
class ByteWriter {
public:
    ByteWriter() = default;
    // Room for `size` bytes, so that writing them does not reallocate.
    explicit ByteWriter(std::size_t size) { bytes_.reserve(size); }

    ByteWriter& U8(unsigned v) {
        bytes_.push_back(std::uint8_t(v));
        return *this;
    }
    ByteWriter& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    ByteWriter& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ByteWriter& I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    ByteWriter& Raw(std::span<const std::uint8_t> v) {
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
