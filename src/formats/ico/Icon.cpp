#include "formats/ico/Icon.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <span>

#include "formats/dib/DibDecoder.h"
#include "io/ByteReader.h"
#include "picture/Exceptions.h"

// The icon file layout (little-endian throughout):
//   ICONDIR        reserved (16 bits, 0), type (16 bits, 1 for icons), count (16 bits)
//   ICONDIRENTRY   count times, 16 bytes each: width, height, colours, reserved
//                  (one byte each), planes, bits per pixel (16 bits each),
//                  bytes in the image (32 bits), offset of the image from the
//                  start of the file (32 bits)
//   images         each either a PNG file or a DIB: a BITMAPINFOHEADER (or a
//                  longer version of it) whose height counts both masks, the
//                  colour table, the colour (XOR) image and the 1-bit AND mask,
//                  rows bottom first, each padded to 4 bytes.
// The directory's width, height and bit count are only hints that real files
// often get wrong (0 for 256, 0 bits per pixel, 500 bits per pixel); the size
// and depth of an image are taken from its own header.

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t kDirHeaderSize = 6;
constexpr std::size_t kDirEntrySize = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The most libpng may allocate at once; a real icon needs far less. The
// chunks whose claimed length libpng would allocate (text, ICC profiles) are
// skipped anyway (PngReadHeader), so this only backs that up: a refused
// allocation makes libpng fail or skip, never take what a file claims.
constexpr png_alloc_size_t kMaxPngAllocation = 8u << 20;

[[noreturn]] void Invalid() { throw EInvalidGraphic(messages::kIconInvalid); }

bool IsPng(Bytes b) {
    return b.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), b.begin());
}

std::uint32_t Premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 255) return OpaqueArgb(r, g, b);
    if (a == 0) return 0;
    const auto mul = [a](std::uint8_t c) { return (std::uint32_t(c) * a + 127) / 255; };
    return (std::uint32_t(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// One image of the file, with the facts that choose between them.
struct IconImage {
    Bytes bytes;
    bool png = false;
    int width = 0;
    int height = 0;
    int depth = 0;          // bits per pixel
    dib::DibHeader header;  // of a DIB image
};

bool SideFits(std::int64_t side) { return side >= 1 && side <= TIcon::kMaxSide; }

constexpr dib::DibRules kIconRules = dib::IconImageRules(TIcon::kMaxSide);

// Reads a directory entry and the header of its image: enough to choose, and
// to refuse a file that claims impossible sizes before anything is allocated.
// Only the shown image is decoded, so an image that is merely undrawable
// (compressed, an odd depth) does not stand in the way here.
IconImage ReadImageEntry(ByteReader& file, std::size_t at) {
    const std::uint32_t size = file.U32(at + 8);
    const std::uint32_t offset = file.U32(at + 12);
    if (size == 0 || !file.Has(offset, size)) Invalid();

    IconImage e;
    e.bytes = file.Span(offset, size);
    ByteReader image(e.bytes, &Invalid);
    if (IsPng(e.bytes)) {
        // The IHDR chunk comes first: length, "IHDR", width, height (big-endian),
        // bit depth, colour type.
        e.png = true;
        if (e.bytes.size() < 26 || std::memcmp(e.bytes.data() + 12, "IHDR", 4) != 0) Invalid();
        const std::uint32_t w = image.U32BE(16);
        const std::uint32_t h = image.U32BE(20);
        if (!SideFits(w) || !SideFits(h)) Invalid();
        e.width = int(w);
        e.height = int(h);
        const int channels = std::array<int, 7>{1, 0, 3, 1, 2, 0, 4}[std::min<std::size_t>(e.bytes[25], 6)];
        e.depth = e.bytes[24] * channels;
        return e;
    }
    const std::uint32_t headerSize = image.U32(0);
    if (headerSize < dib::kInfoHeader || headerSize > e.bytes.size()) Invalid();
    // The height counts the colour image and the AND mask, one above the other.
    const std::int32_t width = image.I32(4);
    const std::int32_t doubledHeight = image.I32(8);
    if (!SideFits(width) || !SideFits(doubledHeight / 2)) Invalid();
    e.width = width;
    e.height = doubledHeight / 2;
    e.depth = image.U16(14);
    return e;
}

// A DIB image: 1, 4 or 8 bits per pixel through a colour table, 24 bits as
// blue, green, red, or 32 bits as blue, green, red, alpha; uncompressed.
// Where the AND mask has a 1 the image is transparent. That is also where a
// screen pixel would be inverted under a non-black colour; inverting has no
// meaning for a picture shown over a plain background, so such pixels are
// transparent too.
std::vector<std::uint32_t> DecodeDibImage(const IconImage& e) {
    const Bytes b = e.bytes;
    ByteReader image(b);
    dib::DibHeader h;
    if (dib::ReadDibHeader(image, kIconRules, h) != dib::DibFault::None) Invalid();

    // Indexed images have a colour table of `colorsUsed` entries, or of all
    // 2^bits when it is 0. A table may follow the header of a deeper image
    // as well; it is not used, but the pixels come after it.
    const std::uint64_t tableEntries = h.DeclaredEntries();
    if (h.bitCount <= 8 ? tableEntries > (std::uint64_t(1) << h.bitCount) : tableEntries > 256) Invalid();

    const auto w = std::uint64_t(h.width);
    const auto rows = std::uint64_t(h.height);
    const std::uint64_t colorStride = h.Stride();
    const std::uint64_t maskStride = DibRowBytes(w, 1);
    const std::uint64_t colorAt = h.tableAt + tableEntries * 4;
    const std::uint64_t maskAt = colorAt + colorStride * rows;
    const std::uint64_t end = maskAt + maskStride * rows;
    if (maskAt > b.size()) Invalid();
    // A 32-bit image carries its transparency in its alpha channel, so a mask
    // cut short by the writer does not matter; other depths need the mask.
    const bool haveMask = end <= b.size();
    if (!haveMask && h.bitCount != 32) Invalid();

    // An index past the table shows black.
    const dib::Palette palette =
        h.bitCount <= 8 ? dib::PaletteOf(b.subspan(h.tableAt), tableEntries, 4) : dib::Palette{};
    if (h.bitCount == 32) h.masks.alpha = 0xFF000000u;  // straight alpha; premultiplied below once we know it is used
    const dib::RowDecoder decoder(h, palette);
    std::vector<std::uint32_t> out(std::size_t(w * rows));
    bool anyAlpha = false;
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint32_t* dst = out.data() + y * w;
        decoder.Decode(b.data() + colorAt + (rows - 1 - y) * colorStride, dst);  // bottom row first
        if (h.bitCount == 32)
            for (std::size_t x = 0; x < w; ++x) anyAlpha = anyAlpha || (dst[x] >> 24) != 0;
    }

    if (anyAlpha) {
        for (std::uint32_t& p : out)
            p = Premultiplied(std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), std::uint8_t(p >> 24));
        return out;
    }
    // Old 32-bit icons leave the alpha byte 0 everywhere and rely on the mask.
    if (h.bitCount == 32)
        for (std::uint32_t& p : out) p |= 0xFF000000u;
    if (!haveMask) return out;
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = b.data() + maskAt + (rows - 1 - y) * maskStride;
        std::uint32_t* dst = out.data() + y * w;
        for (std::size_t x = 0; x < w; ++x)
            if (row[x / 8] & (0x80u >> (x % 8))) dst[x] = 0;
    }
    return out;
}

// --- PNG images, through libpng ---------------------------------------------
//
// libpng reports a fatal error by longjmp to the frame that called setjmp.
// The frames that call setjmp below hold no C++ objects, so nothing with a
// destructor is skipped; and no C++ exception ever leaves a libpng callback.

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::size_t rowBytes = 0;
    int channels = 0;
    int bitDepth = 0;
    bool readingRows = false;
};

// What PngReadPixels returns to its setjmp when the rows are all there.
constexpr int kRowsComplete = 2;

// Whether libpng has every row of the image. It then goes on inflating the
// compressed data to its end only to check it, and a few kilobytes of a file
// can inflate to gigabytes: the reading stops here instead. libpng counts
// the rows of the pass it is in, and after the last row of the last pass
// (the seventh of an interlaced image) it is past them all.
bool RowsComplete(png_structp png, const PngState* s) {
    return png_get_current_pass_number(png) >= 7 || png_get_current_row_number(png) >= s->height;
}

extern "C" {
static void PngRead(png_structp png, png_bytep out, std::size_t count) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (s->readingRows && RowsComplete(png, s)) png_longjmp(png, kRowsComplete);
    if (count > s->size - s->pos) png_error(png, "the image ends early");
    std::memcpy(out, s->data + s->pos, count);
    s->pos += count;
}
static void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
static void PngIgnoreWarning(png_structp, png_const_charp) {}
static png_voidp PngAllocate(png_structp, png_alloc_size_t size) {
    return size > kMaxPngAllocation ? nullptr : std::malloc(size);
}
static void PngFree(png_structp, png_voidp p) { std::free(p); }
}

// Reads the header and sets up the conversion to 8-bit RGBA.
bool PngReadHeader(PngState* s) {
    if (setjmp(png_jmpbuf(s->png))) return false;
    png_set_user_limits(s->png, TIcon::kMaxSide, TIcon::kMaxSide);
    // Only the pixels are shown: every chunk but the image header, palette,
    // transparency, data and end (text, profiles, suggested palettes, and
    // any libpng does not know) is stepped over without being inflated or
    // kept, so an entry costs what its pixels cost. libpng would otherwise
    // inflate and keep each one, up to its own limits of 8 MB a chunk and a
    // thousand chunks.
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(s->png, s, PngRead);
    png_read_info(s->png, s->info);
    png_set_expand(s->png);    // palette and low gray depths to 8 bits, tRNS to alpha
    png_set_scale_16(s->png);  // 16-bit samples to 8
    png_set_gray_to_rgb(s->png);
    png_set_add_alpha(s->png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    s->width = png_get_image_width(s->png, s->info);
    s->height = png_get_image_height(s->png, s->info);
    s->rowBytes = png_get_rowbytes(s->png, s->info);
    s->channels = png_get_channels(s->png, s->info);
    s->bitDepth = png_get_bit_depth(s->png, s->info);
    return true;
}

// Fills the rows; png_read_end, which would read (and inflate) whatever
// follows them, is never called.
bool PngReadPixels(PngState* s, png_bytepp rows) {
    if (const int jumped = setjmp(png_jmpbuf(s->png))) return jumped == kRowsComplete;
    s->readingRows = true;
    png_read_image(s->png, rows);
    return true;
}

class PngReader {
public:
    explicit PngReader(Bytes bytes) {
        state_.data = bytes.data();
        state_.size = bytes.size();
        state_.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngIgnoreWarning, nullptr,
                                              PngAllocate, PngFree);
        if (state_.png) state_.info = png_create_info_struct(state_.png);
    }
    ~PngReader() { png_destroy_read_struct(&state_.png, &state_.info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    std::vector<std::uint32_t> Decode(const IconImage& e) {
        if (!state_.png || !state_.info) throw EOutOfResources("Not enough memory to read the icon");
        if (!PngReadHeader(&state_)) Invalid();
        if (state_.width != png_uint_32(e.width) || state_.height != png_uint_32(e.height) || state_.channels != 4 ||
            state_.bitDepth != 8 || state_.rowBytes != std::size_t(e.width) * 4)
            Invalid();
        const auto w = std::size_t(e.width);
        const auto h = std::size_t(e.height);
        std::vector<std::uint8_t> rgba(w * h * 4);
        std::vector<png_bytep> rows(h);
        for (std::size_t y = 0; y < h; ++y) rows[y] = rgba.data() + y * w * 4;
        if (!PngReadPixels(&state_, rows.data())) Invalid();

        std::vector<std::uint32_t> out(w * h);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint8_t* p = rgba.data() + 4 * i;
            out[i] = Premultiplied(p[0], p[1], p[2], p[3]);
        }
        return out;
    }

private:
    PngState state_;
};

}  // namespace

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

void TIcon::LoadFromBytes(FileBytes&& bytes) {
    ByteReader file(bytes.span(), &Invalid);
    if (file.U16(0) != 0 || file.U16(2) != 1) Invalid();  // type 2 is a cursor
    const std::size_t count = file.U16(4);
    if (count == 0 || !file.HasItems(kDirHeaderSize, count, kDirEntrySize)) Invalid();

    IconImage chosen;
    for (std::size_t i = 0; i < count; ++i) {
        const IconImage e = ReadImageEntry(file, kDirHeaderSize + i * kDirEntrySize);
        const auto area = std::int64_t(e.width) * e.height;
        const auto chosenArea = std::int64_t(chosen.width) * chosen.height;
        if (area > chosenArea || (area == chosenArea && e.depth > chosen.depth)) chosen = e;
    }

    std::vector<std::uint32_t> pixels;
    if (chosen.png) {
        PngReader reader(chosen.bytes);
        pixels = reader.Decode(chosen);
    } else {
        pixels = DecodeDibImage(chosen);
    }

    width_ = chosen.width;
    height_ = chosen.height;
    pixels_ = std::move(pixels);
    KeepFile(std::move(bytes));
}

void TIcon::RefuseLargeFile() const { Invalid(); }

void TIcon::Paint(const TRect& area, ArgbTarget target) const {
    const TRect r = area.Intersect(TRect{0, 0, width_, height_});
    for (int y = r.Top; y < r.Bottom; ++y) {
        const std::uint32_t* src = pixels_.data() + std::size_t(y) * std::size_t(width_) + r.Left;
        std::uint32_t* out = target.pixels + std::ptrdiff_t(y - area.Top) * target.stride + (r.Left - area.Left);
        std::copy(src, src + r.Width(), out);
    }
}
