#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian reads at a byte offset; a read that does not fit gives 0, so
// callers check the length first and never read past the buffer.
namespace metafile {

inline std::uint16_t U16(std::span<const std::uint8_t> d, std::size_t at) {
    if (at > d.size() || d.size() - at < 2) return 0;
    return std::uint16_t(d[at] | (d[at + 1] << 8));
}
inline std::int16_t I16(std::span<const std::uint8_t> d, std::size_t at) { return std::int16_t(U16(d, at)); }
inline std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
    if (at > d.size() || d.size() - at < 4) return 0;
    return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
           (std::uint32_t(d[at + 3]) << 24);
}
inline std::int32_t I32(std::span<const std::uint8_t> d, std::size_t at) { return std::int32_t(U32(d, at)); }
// True when `count` items of `size` bytes starting at `at` lie inside `d`.
inline bool Fits(std::span<const std::uint8_t> d, std::uint64_t at, std::uint64_t count, std::uint64_t size) {
    if (at > d.size()) return false;
    if (size != 0 && count > (d.size() - at) / size) return false;
    return true;
}

// The largest side, in pixels, of a metafile picture. The picture is drawn
// once into a 32-bit image of this size, so 8192 x 8192 (256 MiB) is the most
// one file can make the program allocate for it.
inline constexpr int kMaxSide = 8192;

// What loading learns from a metafile's headers: its kind, where its
// records lie, how large it shows and how its coordinates map to the picture.
struct Layout {
    enum class Kind { Enhanced, Placeable };
    Kind kind = Kind::Enhanced;
    int width = 0;  // pixels at 96 per inch
    int height = 0;
    std::size_t recordsBegin = 0;  // the first record after the header(s)
    std::size_t recordsEnd = 0;    // just past the end-of-file record
    // The picture frame in the metafile's device units: for an enhanced
    // metafile the pixels of the device it was made for, for a placeable one
    // the logical units of its bounding box.
    double frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    // Device units per millimetre, for the mapping modes of fixed size.
    double unitsPerMmX = 1, unitsPerMmY = 1;
    std::uint32_t objectSlots = 0;  // size of the object table
};

// Checks the headers and walks the records once; throws EInvalidGraphic
// ("Metafile is not valid") when the bytes are not a metafile we accept.
Layout ReadLayout(std::span<const std::uint8_t> bytes);

}  // namespace metafile
