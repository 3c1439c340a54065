#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "io/ByteReader.h"

// How the metafile code reads the bytes of a file: little-endian fields at
// a byte offset, where a read that does not fit gives 0. Callers check a
// record's length first (Fits), so the 0 only ever stands in for a field of
// a record that lied about its size. The players and the header check read
// only through these, and these only through the bounded reader that every
// decoder shares.
namespace metafile {

using Bytes = std::span<const std::uint8_t>;

inline std::uint16_t U16(Bytes d, std::size_t at) { return ByteReader(d).U16(at); }
inline std::int16_t I16(Bytes d, std::size_t at) { return ByteReader(d).I16(at); }
inline std::uint32_t U32(Bytes d, std::size_t at) { return ByteReader(d).U32(at); }
inline std::int32_t I32(Bytes d, std::size_t at) { return ByteReader(d).I32(at); }
// True when `count` items of `size` bytes starting at `at` lie inside `d`.
inline bool Fits(Bytes d, std::uint64_t at, std::uint64_t count, std::uint64_t size) {
    return ByteReader(d).HasItems(at, count, size);
}

}  // namespace metafile
