// Loads arbitrary bytes as a JPEG image and decodes it into a bitmap, as the
// open command does with the JPG filter entry, under the decoder's own limits
// (pictures up to TJPEGImage::kMaxPixels are decoded whole). Only EJPEG (and
// the bitmap's EOutOfResources) may come out, and the bitmap must have the
// image's size.
//
// libjpeg is the system's library, built without coverage instrumentation,
// so libFuzzer alone would see only our few branches and shrink the corpus to
// a handful of files. A first, separate pass therefore walks the input with
// libjpeg and turns the sequence of its messages (a trace message for every
// marker it parses, a warning for every damage it gets over, the code of a
// fatal error) into extra coverage counters.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include <jpeglib.h>

#include "formats/jpeg/Jpeg.h"
#include "formats/jpeg/JpegLimits.h"
#include "picture/PictureFiles.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"

namespace {
constexpr std::size_t kFeatureCount = 1 << 16;
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t gFeatures[kFeatureCount];

struct TracingErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int previous;
    int count;
};

void Note(TracingErrors* e, int code) {
    // Pairs of consecutive messages, so that the order of markers counts.
    const std::size_t slot = (std::size_t(e->previous) * 257u + std::size_t(code) + 1) % kFeatureCount;
    if (gFeatures[slot] < 255) ++gFeatures[slot];
    e->previous = code;
    ++e->count;
}

void TraceMessage(j_common_ptr cinfo, int) {
    auto* e = reinterpret_cast<TracingErrors*>(cinfo->err);
    if (e->count < 4096) Note(e, e->pub.msg_code);
}

void TraceExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<TracingErrors*>(cinfo->err);
    Note(e, 1000 + e->pub.msg_code);
    std::longjmp(e->jump, 1);
}

// Reads the whole input at 1/8 scale (the entropy decoding is all there, the
// inverse DCT is cheap), held to the same limits as the image's own decoding.
// Plain data only in this frame: it is left by longjmp.
void TraceWithLibjpeg(const std::uint8_t* data, std::size_t size, jpeg_decompress_struct* c, TracingErrors* e,
                      JpegWorkMeter* work) {
    c->err = jpeg_std_error(&e->pub);
    e->pub.error_exit = TraceExit;
    e->pub.emit_message = TraceMessage;
    if (setjmp(e->jump)) return;
    jpeg_create_decompress(c);
    c->mem->max_memory_to_use = TJPEGImage::kMaxDecoderMemory;
    ChargeJpegScans(c, work);
    jpeg_mem_src(c, data, static_cast<unsigned long>(size));
    jpeg_read_header(c, TRUE);
    if (std::uint64_t(c->image_width) * c->image_height > TJPEGImage::kMaxPixels) return;
    c->scale_num = 1;
    c->scale_denom = 8;
    jpeg_start_decompress(c);
    JSAMPARRAY row = (*c->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE,
                                             c->output_width * JDIMENSION(c->output_components), 1);
    while (c->output_scanline < c->output_height && e->count < 4096)
        if (jpeg_read_scanlines(c, row, 1) == 0) break;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0) {
        jpeg_decompress_struct c{};
        TracingErrors e{};
        JpegWorkMeter work{};
        TraceWithLibjpeg(data, size, &c, &e, &work);
        jpeg_destroy_decompress(&c);
    }

    try {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(CopyFileBytes(std::span<const std::uint8_t>(data, size)));
        TBitmap bitmap;
        bitmap.Assign(jpeg);
        if (bitmap.Width() != jpeg.Width() || bitmap.Height() != jpeg.Height()) __builtin_trap();
        if (!bitmap.Empty() && bitmap.BitCount() != (jpeg.Grayscale() ? 8 : 24)) __builtin_trap();
    } catch (const EJPEG&) {
    } catch (const EOutOfResources&) {
    }
    return 0;
}
