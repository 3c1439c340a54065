#include "formats/jpeg/Jpeg.h"

#include <cctype>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h uses FILE without including stdio.h
#include <cstring>
#include <exception>
#include <span>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "formats/jpeg/JpegLimits.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"

// libjpeg reports a fatal error by calling error_exit, which must not return.
// Ours longjmps back to the setjmp of whichever step below is running. The
// steps are plain functions over plain data: longjmp skips destructors, so no
// C++ object with one may live in a frame it crosses, and no C++ exception
// may cross libjpeg's C frames. Each step returns false after an error, with
// the code left in the session; the C++ side throws only after the step has
// returned.

namespace {

struct ErrorTrap {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is ours too
    std::jmp_buf jump;
};

// Everything libjpeg touches during one decoding. Plain data only.
struct JpegSession {
    jpeg_decompress_struct cinfo;
    ErrorTrap error;
    JpegWorkMeter work;
};

enum class JpegKind { Gray, Color, Cmyk };

void LeaveOnError(j_common_ptr cinfo) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    std::longjmp(trap->jump, 1);
}

// Warnings (data it skipped or made up) and trace messages: the picture is
// shown as libjpeg could decode it, without a word.
void IgnoreMessage(j_common_ptr, int) {}

// Makes the decompressor and reads the header. The session must be zeroed
// beforehand, so that jpeg_destroy_decompress is safe whatever happened.
bool OpenSession(JpegSession* s, const std::uint8_t* data, std::size_t size) {
    s->cinfo.err = jpeg_std_error(&s->error.pub);
    s->error.pub.error_exit = LeaveOnError;
    s->error.pub.emit_message = IgnoreMessage;
    if (setjmp(s->error.jump)) return false;

    jpeg_create_decompress(&s->cinfo);
    // libjpeg-turbo 2.1 holds only its whole-image buffers to this; it
    // ignores the JPEGMEM variable once we set it here.
    s->cinfo.mem->max_memory_to_use = TJPEGImage::kMaxDecoderMemory;
    ChargeJpegScans(&s->cinfo, &s->work);
    jpeg_mem_src(&s->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s->cinfo, TRUE);
    if (std::uint64_t(s->cinfo.image_width) * s->cinfo.image_height > TJPEGImage::kMaxPixels)
        ERREXIT1(&s->cinfo, JERR_IMAGE_TOO_BIG, static_cast<int>(TJPEGImage::kMaxPixels));
    return true;
}

JpegKind KindOf(const jpeg_decompress_struct& cinfo) {
    switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE: return JpegKind::Gray;
        case JCS_CMYK:
        case JCS_YCCK: return JpegKind::Cmyk;
        default: return JpegKind::Color;
    }
}

// Sets the decoding up and starts it. For progressive and multi-scan files
// this reads all the scans.
bool StartDecode(JpegSession* s, JpegKind kind) {
    if (setjmp(s->error.jump)) return false;
    jpeg_decompress_struct& c = s->cinfo;
    c.dct_method = JDCT_FLOAT;
    c.scale_num = 1;
    c.scale_denom = 1;
    switch (kind) {
        case JpegKind::Gray:
            // The program assumes a display of more than 8 bits per pixel, so
            // only grayscale files are quantised: to 236 colours, with
            // libjpeg's other defaults (its one-pass quantiser with
            // Floyd-Steinberg dither, which gives 236 evenly spaced levels).
            c.out_color_space = JCS_GRAYSCALE;
            c.quantize_colors = TRUE;
            c.desired_number_of_colors = 236;
            break;
        case JpegKind::Color:
            // Straight into the byte order of a 24-bit bitmap.
            c.out_color_space = JCS_EXT_BGR;
            break;
        case JpegKind::Cmyk: c.out_color_space = JCS_CMYK; break;
    }
    jpeg_start_decompress(&c);
    return true;
}

// djpeg's own conversion, without colour management: Adobe files store CMYK
// inverted, so each of C, M, Y scaled by K is already the R, G, B value.
// round(a * k / 255), in integers.
inline JSAMPLE ScaleByBlack(unsigned a, unsigned k) { return JSAMPLE((2 * a * k + 255) / 510); }

constexpr JDIMENSION kRowBatch = 16;

// Decodes every row into `pixels` (rows top first, `stride` bytes apart),
// each `output_width * 3` bytes (colour) or `output_width` bytes (gray); the
// bytes that fill a row up to `stride` are zeroed.
bool ReadRows(JpegSession* s, JpegKind kind, std::uint8_t* pixels, std::size_t stride) {
    if (setjmp(s->error.jump)) return false;
    jpeg_decompress_struct& c = s->cinfo;
    const std::size_t rowBytes = std::size_t(c.output_width) * (kind == JpegKind::Gray ? 1 : 3);
    if (stride > rowBytes)
        for (JDIMENSION y = 0; y < c.output_height; ++y)
            std::memset(pixels + std::size_t(y) * stride + rowBytes, 0, stride - rowBytes);
    if (kind != JpegKind::Cmyk) {
        JSAMPROW rows[kRowBatch];
        while (c.output_scanline < c.output_height) {
            const JDIMENSION first = c.output_scanline;
            const JDIMENSION n = c.output_height - first < kRowBatch ? c.output_height - first : kRowBatch;
            for (JDIMENSION i = 0; i < n; ++i) rows[i] = pixels + std::size_t(first + i) * stride;
            if (jpeg_read_scanlines(&c, rows, n) == 0) ERREXIT(&c, JERR_CANT_SUSPEND);
        }
    } else {
        // Four samples per pixel do not fit the bitmap's row: one row at a
        // time through a scratch row from libjpeg's pool.
        JSAMPARRAY scratch =
            (*c.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, c.output_width * 4, 1);
        while (c.output_scanline < c.output_height) {
            std::uint8_t* out = pixels + std::size_t(c.output_scanline) * stride;
            if (jpeg_read_scanlines(&c, scratch, 1) == 0) ERREXIT(&c, JERR_CANT_SUSPEND);
            const JSAMPLE* in = scratch[0];
            for (JDIMENSION x = 0; x < c.output_width; ++x, in += 4, out += 3) {
                out[0] = ScaleByBlack(in[2], in[3]);
                out[1] = ScaleByBlack(in[1], in[3]);
                out[2] = ScaleByBlack(in[0], in[3]);
            }
        }
    }
    // The rest of the file (after the last scan) is not read: it cannot
    // change the picture, and a fault there would only turn a good picture
    // into an error.
    return true;
}

// Owns one session on the C++ side: frees libjpeg's memory however the
// decoding ends. It is never in a frame that a longjmp crosses.
class Decompressor {
public:
    Decompressor() = default;
    ~Decompressor() { jpeg_destroy_decompress(&session_.cinfo); }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    JpegSession* Session() { return &session_; }
    const jpeg_decompress_struct& Info() const { return session_.cinfo; }

    // Throws EJPEG when the step just run has failed.
    void Check(bool ok) const {
        if (!ok) throw EJPEG(messages::JpegError(session_.error.pub.msg_code));
    }

private:
    JpegSession session_{};
};

}  // namespace

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::RefuseLargeFile() const { throw EJPEG(messages::JpegError(JERR_IMAGE_TOO_BIG)); }

void TJPEGImage::LoadFromBytes(FileBytes&& bytes) {
    int width = 0, height = 0;
    bool grayscale = false;
    if (!bytes.empty()) {
        Decompressor d;
        d.Check(OpenSession(d.Session(), bytes.data(), bytes.size()));
        width = int(d.Info().image_width);
        height = int(d.Info().image_height);
        grayscale = KindOf(d.Info()) == JpegKind::Gray;
    }
    KeepFile(std::move(bytes));
    width_ = width;
    height_ = height;
    grayscale_ = grayscale;
    shown_.reset();
    showFailed_ = false;
    Changed();
}

void TJPEGImage::Decode(TBitmap& out) const {
    if (File().empty()) return;
    Decompressor d;
    d.Check(OpenSession(d.Session(), File().data(), File().size()));
    const JpegKind kind = KindOf(d.Info());
    d.Check(StartDecode(d.Session(), kind));

    // The bitmap takes exactly what libjpeg says it will deliver.
    const jpeg_decompress_struct& info = d.Info();
    DibFormat format;
    if (kind == JpegKind::Gray) {
        format.bitCount = 8;
        for (int i = 0; i < info.actual_number_of_colors; ++i) {
            const JSAMPLE v = info.colormap[0][i];
            format.colorTable.push_back(RGBColor(v, v, v));
        }
    } else {
        format.bitCount = 24;
    }
    out.Allocate(int(info.output_width), int(info.output_height), std::move(format));
    d.Check(ReadRows(d.Session(), kind, out.ScanLine(0), out.Stride()));
}

void TJPEGImage::AssignTo(TBitmap& target) const {
    if (shown_) {
        shown_->AssignTo(target);
        return;
    }
    TBitmap decoded;
    Decode(decoded);
    target.TakeOver(std::move(decoded));
}

void TJPEGImage::Paint(const TRect& area, ArgbTarget target) const {
    if (!shown_ && !showFailed_ && !Empty()) {
        try {
            auto decoded = std::make_unique<TBitmap>();
            Decode(*decoded);
            shown_ = std::move(decoded);
        } catch (const std::exception&) {
            // Painting cannot report: the error comes when the picture is
            // assigned to a bitmap. Not trying again spares every repaint a
            // failing decode.
            showFailed_ = true;
        }
    }
    if (shown_) {
        shown_->Paint(area, target);
        return;
    }
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x) target.pixels[std::ptrdiff_t(y) * target.stride + x] = 0;
}

bool IsJpegFile(const std::string& fileName) {
    const auto dot = fileName.find_last_of("./");
    if (dot != std::string::npos && fileName[dot] == '.') {
        std::string extension = fileName.substr(dot + 1);
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* known : {"jpg", "jpeg", "jpe", "jfif"})
            if (extension == known) return true;
    }
    FileHandle file;
    std::uint64_t size = 0;
    if (TryOpenForReading(fileName, file, size) != FileStatus::Ok) return false;
    constexpr std::uint8_t kStart[] = {0xFF, 0xD8, 0xFF};
    std::uint8_t first[sizeof kStart] = {};
    const std::span<std::uint8_t> piece(first);
    std::uint64_t got = 0;
    return TryReadAt(file, 0, {&piece, 1}, got) == FileStatus::Ok && got == sizeof first &&
           std::memcmp(first, kStart, sizeof kStart) == 0;
}
