// Icons made by other programs (Pillow's and image-rs's test files) and our
// fuzzer's finds: each opens with the size of the image it shows, or is
// refused; where image-rs kept a reference decode of the same image, the
// pixels match it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "support/IconTestSupport.h"
#include "support/CaseName.h"
#include "picture/Exceptions.h"
#include "support/Files.h"
#include "support/Png.h"
#include "support/Refusal.h"
#include "support/TestData.h"

namespace {

const std::string kIcoData = TestDataPath("ico/");

struct CorpusCase {
    const char* path;
    bool opens;
    int width;
    int height;
    const char* reference;  // straight RGBA PNG under image-rs/ref, or nullptr
    friend void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.path; }
};

const CorpusCase kCorpus[] = {
    {"pillow/black_and_white.ico", true, 16, 16, nullptr},
    {"pillow/decompression_bomb.ico", false, 0, 0, nullptr},  // a DIB claiming 65535 x 65535
    {"pillow/hopper.ico", true, 16, 16, nullptr},
    {"pillow/hopper_256x256.ico", true, 256, 256, nullptr},  // 256 written as 0 in the directory
    {"pillow/hopper_draw.ico", true, 16, 16, nullptr},
    {"pillow/hopper_mask.ico", true, 16, 16, nullptr},
    {"pillow/hopper_unexpected.ico", true, 16, 16, nullptr},  // the directory says 16 x 32
    {"pillow/pillow.ico", true, 256, 256, nullptr},           // the PNG entry beats four DIBs
    {"pillow/python.ico", true, 48, 48, nullptr},
    {"image-rs/bmp-24bpp-mask.ico", true, 32, 32, "bmp-24bpp-mask.ico.png"},
    {"image-rs/bmp-32bpp-alpha.ico", true, 32, 32, "bmp-32bpp-alpha.ico.png"},
    {"image-rs/bmp-32bpp-conflicting-and-mask.ico", true, 16, 16, nullptr},
    {"image-rs/bmp_v5_with_icc.ico", true, 127, 64, nullptr},
    {"image-rs/lenient-bpp.ico", true, 256, 256, "lenient-bpp.ico.png"},
    {"image-rs/multiple_entries_with_different_bit_depth.ico", true, 48, 48,
     "multiple_entries_with_different_bit_depth.ico.png"},
    {"image-rs/png-32bpp-alpha.ico", true, 32, 32, "png-32bpp-alpha.ico.png"},
    {"image-rs/png_l8.ico", true, 32, 32, "png_l8.ico.png"},
    {"image-rs/png_rgb8.ico", true, 32, 32, "png_rgb8.ico.png"},
    {"image-rs/smile.ico", true, 32, 32, "smile.ico.png"},
    {"image-rs/truncated_mask_32bpp.ico", true, 64, 64, nullptr},  // the unused AND mask is cut short
    {"image-rs/two-entry-order-test.ico", true, 48, 48, "two-entry-order-test.ico.png"},
    {"image-rs/bad/Bad_smile-incorrect-image-length.ico", false, 0, 0, nullptr},
    {"image-rs/bad/crash-981fee302fe0fc543ee48292cc3d6ace7e97e633.ico", false, 0, 0, nullptr},
    {"image-rs/bad/oom-0d0085eb7f66ea55d9119206235cd29e089b9140.ico", false, 0, 0, nullptr},
    {"image-rs/bad/oom-ff076e7064c13ec1f8e2c5bbbfb7a77a08db2361.ico", false, 0, 0, nullptr},
    // Found by our fuzzer: a PNG text chunk claiming 861 MB in a 354-byte file.
    {"regression/png-text-chunk-861MB.ico", false, 0, 0, nullptr},
    // Sixteen text chunks that inflate to 8 MB each, in 125 KB (make-chunk-files.py).
    {"regression/png-ztxt-16x8MB.ico", true, 16, 16, nullptr},
};

std::uint32_t PremultipliedFromRgba(const std::uint8_t* p) {
    const std::uint32_t a = p[3];
    const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul(p[0]) << 16) | (mul(p[1]) << 8) | mul(p[2]);
}

// Channels may differ by one level: premultiplying may round either way.
bool Close(std::uint32_t a, std::uint32_t b) {
    if ((a >> 24) != (b >> 24)) return false;
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
    return true;
}

class IconCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(IconCorpus, OpensOrFailsWithItsSizeAndMatchesItsReference) {
    const CorpusCase& c = GetParam();
    const auto bytes = ReadFileBytes(kIcoData + c.path);
    ASSERT_FALSE(bytes.empty());
    TIcon icon;
    if (!c.opens) {
        ExpectRefusal<EInvalidGraphic>([&] { icontest::Load(icon, bytes); }, "Icon image is not valid");
        return;
    }
    ASSERT_NO_THROW(icontest::Load(icon, bytes));
    EXPECT_EQ(icon.Width(), c.width);
    EXPECT_EQ(icon.Height(), c.height);
    if (!c.reference) return;

    const RgbaImage ref = ReadPng(kIcoData + "image-rs/ref/" + c.reference);
    ASSERT_EQ(ref.width, icon.Width());
    ASSERT_EQ(ref.height, icon.Height());
    const auto shown = icontest::Render(icon);
    int wrong = 0;
    for (int y = 0; y < ref.height; ++y) {
        for (int x = 0; x < ref.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(ref.width) + std::size_t(x);
            const std::uint32_t want = PremultipliedFromRgba(ref.rgba.data() + 4 * i);
            if (Close(shown[i], want)) continue;
            if (++wrong <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << shown[i] << " instead of " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Icon, IconCorpus, testing::ValuesIn(kCorpus),
                         [](const testing::TestParamInfo<CorpusCase>& c) { return CaseName(c.param.path); });

}  // namespace
