#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace metafile {

// The bytes of a metafile, or of one of its records.
using Bytes = std::span<const std::uint8_t>;

// The largest side, in pixels, of a metafile picture. The picture is drawn
// once into a 32-bit image of this size, so 8192 x 8192 (256 MiB) is the most
// one file can make the program allocate for it.
inline constexpr int kMaxSide = 8192;

// A metafile whose headers and record sizes have been checked: its kind,
// where its records lie, how large it shows and how its coordinates map to
// the picture.
struct CheckedMetafile {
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
CheckedMetafile CheckMetafile(Bytes bytes);

}  // namespace metafile
