#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace metafile {

// The bytes of a metafile, or of one of its records.
using Bytes = std::span<const std::uint8_t>;

// The largest side, in pixels, of a metafile picture: the window cannot be
// larger.
inline constexpr int kMaxSide = 32767;

// A picture of up to kMaxWholePixels is drawn once, whole, into one 32-bit
// image (256 MiB at most). A larger one is drawn a band of rows at a time,
// into an image of kBandPixels (64 MiB) at most, as paints ask for its rows;
// each band plays all the records again.
inline constexpr std::int64_t kMaxWholePixels = std::int64_t(8192) * 8192;
inline constexpr std::int64_t kBandPixels = std::int64_t(1) << 24;
// The rows of one band: all of them for a picture drawn whole, else a
// multiple of 8 so that hatches and 8 x 8 patterns line up across bands.
int BandRows(int width, int height);
// Most record bytes painting all of a picture may walk, band after band:
// as much as the largest file drawn once. A picture that would walk more is
// refused.
inline constexpr std::uint64_t kMaxWalkedBytes = std::uint64_t(256) << 20;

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
