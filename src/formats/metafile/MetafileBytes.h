#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// How the metafile code reads the bytes of a file: little-endian fields at
// a byte offset, where a read that does not fit gives 0. Callers check a
// record's length first (Fits), so the 0 only ever stands in for a field of
// a record that lied about its size. Every read of the players and of the
// header check goes through these few functions, so that they can move onto
// a shared bounded reader without touching the record code.
namespace metafile {

using Bytes = std::span<const std::uint8_t>;

inline std::uint16_t U16(Bytes d, std::size_t at) {
    if (at > d.size() || d.size() - at < 2) return 0;
    return std::uint16_t(d[at] | (d[at + 1] << 8));
}
inline std::int16_t I16(Bytes d, std::size_t at) { return std::int16_t(U16(d, at)); }
inline std::uint32_t U32(Bytes d, std::size_t at) {
    if (at > d.size() || d.size() - at < 4) return 0;
    return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
           (std::uint32_t(d[at + 3]) << 24);
}
inline std::int32_t I32(Bytes d, std::size_t at) { return std::int32_t(U32(d, at)); }
// True when `count` items of `size` bytes starting at `at` lie inside `d`.
inline bool Fits(Bytes d, std::uint64_t at, std::uint64_t count, std::uint64_t size) {
    if (at > d.size()) return false;
    if (size != 0 && count > (d.size() - at) / size) return false;
    return true;
}

}  // namespace metafile
