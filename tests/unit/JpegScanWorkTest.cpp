// The work of a file's scans is charged before it is done: files whose scans
// repeat what was already sent are refused early, while the scan scripts that
// encoders write still decode.
#include <gtest/gtest.h>

#include <jerror.h>

#include <string>
#include <vector>

#include "support/JpegTestSupport.h"
#include "formats/jpeg/Jpeg.h"
#include "formats/jpeg/JpegLimits.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"

using namespace jpegtest;

namespace {

// The message of the decoding's EJPEG, or "" when the file decodes (to its
// own size).
std::string DecodeFailure(const Bytes& file) {
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(CopyFileBytes(file));
    TBitmap bitmap;
    try {
        bitmap.Assign(jpeg);
    } catch (const EJPEG& e) {
        return e.Message();
    }
    EXPECT_EQ(bitmap.Width(), jpeg.Width());
    EXPECT_EQ(bitmap.Height(), jpeg.Height());
    return "";
}

// Every component in scans of its own: DC in two bit planes, AC in four,
// the first plane split at coefficient 8. As many planes as encoders that
// optimise their scans send.
std::vector<jpeg_scan_info> FourBitPlanes(int components) {
    std::vector<jpeg_scan_info> script;
    for (int c = 0; c < components; ++c) {
        auto scan = [&](int ss, int se, int ah, int al) {
            jpeg_scan_info s{};
            s.comps_in_scan = 1;
            s.component_index[0] = c;
            s.Ss = ss;
            s.Se = se;
            s.Ah = ah;
            s.Al = al;
            script.push_back(s);
        };
        scan(0, 0, 0, 1);
        scan(1, 8, 0, 3);
        scan(9, 63, 0, 3);
        scan(1, 63, 3, 2);
        scan(1, 63, 2, 1);
        scan(0, 0, 1, 0);
        scan(1, 63, 1, 0);
    }
    return script;
}

// A sequential file with one scan per component.
std::vector<jpeg_scan_info> ScanPerComponent(int components) {
    std::vector<jpeg_scan_info> script(std::size_t(components), jpeg_scan_info{});
    for (int c = 0; c < components; ++c) {
        script[std::size_t(c)].comps_in_scan = 1;
        script[std::size_t(c)].component_index[0] = c;
        script[std::size_t(c)].Se = 63;
    }
    return script;
}

// What reading all the scans of `file` costs per block of its frame.
// Only for files that libjpeg reads without a fatal error.
std::uint64_t WorkPerBlock(const Bytes& file) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    JpegWorkMeter meter{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    ChargeJpegScans(&c, &meter);
    jpeg_mem_src(&c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);  // reads every scan of a multi-scan file
    const std::uint64_t blocks = JpegWorkAllowed(c) / jpeglimits::kScanWorkPerBlock;
    jpeg_abort_decompress(&c);
    jpeg_destroy_decompress(&c);
    return blocks == 0 ? 0 : meter.spent / blocks;
}

}  // namespace

// Small versions of files that took minutes at 180 million pixels; without
// the charge each of them decodes (they have fewer scans than kMaxScans).
TEST(JpegScanWork, ScansThatRepeatWorkAreRefused) {
    for (const char* name : {"scans_refine_same_bit_x20_1024x512.jpg", "scans_400_empty_1024x512.jpg",
                             "scans_sequential_repeated_x40_512x512.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(DecodeFailure(ReadFileBytes(DataPath(std::string("regression/") + name))),
                  messages::JpegError(JERR_BAD_SCAN_SCRIPT));
    }
}

// Encoders' scripts decode at sizes where the charge counts (not just the
// small-picture allowance), Huffman-coded and arithmetic-coded, and so does a
// hostile file's neighbour with only three repeated refinements.
TEST(JpegScanWork, EncoderScanScriptsDecode) {
    const auto gray = FourBitPlanes(1), colour = FourBitPlanes(3), sequential = ScanPerComponent(3);
    struct Case {
        std::string what;
        Bytes file;
    };
    std::vector<Case> cases;
    for (const bool arith : {false, true}) {
        const std::string coding = arith ? " (arithmetic)" : " (Huffman)";
        cases.push_back({"standard script, gray" + coding, EncodeJpeg(1024, 512, 1, true, nullptr, 0, arith)});
        cases.push_back({"standard script, 4:2:0" + coding, EncodeJpeg(1024, 512, 3, true, nullptr, 0x22, arith)});
        cases.push_back({"standard script, 4:4:4" + coding, EncodeJpeg(1024, 512, 3, true, nullptr, 0x11, arith)});
        cases.push_back({"four bit planes, gray" + coding, EncodeJpeg(1024, 512, 1, true, &gray, 0, arith)});
        cases.push_back({"four bit planes, 4:4:4" + coding, EncodeJpeg(1024, 512, 3, true, &colour, 0x11, arith)});
        cases.push_back({"sequential, 4:2:0" + coding, EncodeJpeg(1024, 512, 3, false, nullptr, 0x22, arith)});
        cases.push_back(
            {"sequential, one scan per component" + coding, EncodeJpeg(1024, 512, 3, false, &sequential, 0, arith)});
    }
    cases.push_back(
        {"three repeated refinements", ReadFileBytes(DataPath("regression/scans_refine_same_bit_x3_1024x512.jpg"))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.file.size(), 0u);
        EXPECT_EQ(DecodeFailure(c.file), "");
    }
}

// The arithmetic coder can send the most costly coefficients in a few bits,
// so its scans are charged for their coefficients at their worst, before any
// data is read: a large frame is refused, however little data follows,
// while the same frame Huffman-coded, and a smaller arithmetic one, decode.
// The files carry the data of a 64 x 64 picture under a larger frame's size
// (the rest reads as missing).
TEST(JpegScanWork, ArithmeticCodingIsChargedForItsCoefficients) {
    struct Case {
        const char* what;
        int components;
        bool arith;
        std::uint16_t side;
        bool refused;
    };
    const Case cases[] = {
        {"gray, arithmetic, 8192 x 8192", 1, true, 8192, true},
        {"4:4:4, arithmetic, 3200 x 3200", 3, true, 3200, true},
        {"4:4:4, arithmetic, 2880 x 2880", 3, true, 2880, false},
        {"4:4:4, Huffman, 3200 x 3200", 3, false, 3200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = EncodeJpeg(64, 64, c.components, false, nullptr, 0x11, c.arith);
        SetFrameSize(file, c.side, c.side);
        EXPECT_EQ(DecodeFailure(file), c.refused ? messages::JpegError(JERR_BAD_SCAN_SCRIPT) : "");
    }
    // The hostile file's small version: its frame and an empty scan.
    EXPECT_EQ(DecodeFailure(ReadFileBytes(DataPath("regression/arith_sequential_gray_8192x8192_no_data.jpg"))),
              messages::JpegError(JERR_BAD_SCAN_SCRIPT));
}

// The costs the limit was set from (see jpeglimits::kScanWorkPerBlock).
TEST(JpegScanWork, EncoderScriptsCostWhatTheLimitAssumes) {
    const auto gray = FourBitPlanes(1), colour = FourBitPlanes(3);
    EXPECT_EQ(WorkPerBlock(EncodeJpeg(1024, 512, 1, true)), 287u);
    EXPECT_EQ(WorkPerBlock(EncodeJpeg(1024, 512, 3, true, nullptr, 0x22)), 255u);
    EXPECT_EQ(WorkPerBlock(EncodeJpeg(1024, 512, 1, true, &gray)), 366u);
    EXPECT_EQ(WorkPerBlock(EncodeJpeg(1024, 512, 3, true, &colour, 0x11)), 366u);
    const auto sequential = ScanPerComponent(3);
    EXPECT_EQ(WorkPerBlock(EncodeJpeg(1024, 512, 3, false, &sequential, 0x11)), 64u + jpeglimits::kBlockVisitWork);
}
