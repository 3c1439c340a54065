// 8-bit metafile text read in the code page of its font's character set,
// and the advances of its characters. Traditional Chinese (Big5, code page
// 950) comes first: it is the language of this program.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <QList>
#include <QString>

#include "formats/metafile/MetafileCharsets.h"

namespace {

using metafile::CharacterAdvances;
using metafile::DecodeFontText;
using metafile::DecodeNarrow;
using metafile::NarrowText;
namespace charset = metafile::charset;

using ByteString = std::vector<std::uint8_t>;

NarrowText Decode(const ByteString& bytes, std::uint8_t set) {
    return DecodeNarrow(bytes, metafile::CodePageOfCharset(set));
}

std::string Utf8(const QString& s) { return s.toStdString(); }

struct DecodeCase {
    const char* name;
    std::uint8_t charset;
    ByteString bytes;
    const char* text;  // UTF-8
    std::vector<std::uint8_t> bytesPerCharacter;
};

// Failures name the case, not its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class CodePageText : public testing::TestWithParam<DecodeCase> {};

TEST_P(CodePageText, DecodesToTheCharactersOfItsCodePage) {
    const DecodeCase& c = GetParam();
    const NarrowText decoded = Decode(c.bytes, c.charset);
    EXPECT_EQ(Utf8(decoded.text), c.text);
    EXPECT_EQ(decoded.bytesPerCharacter, c.bytesPerCharacter);
}

std::string CaseName(const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; }

const DecodeCase kBig5Cases[] = {
    {"ZhongWen", charset::kChineseBig5, {0xA4, 0xA4, 0xA4, 0xE5}, "中文", {2, 2}},
    // The window's own menu texts; 開 and 除 have second bytes in the ASCII
    // range ("}" and "M"), which must not be read as letters.
    {"Open", charset::kChineseBig5, {0xB6, 0x7D, 0xB1, 0xD2}, "開啟", {2, 2}},
    {"Gray", charset::kChineseBig5, {0xA6, 0xC7, 0xB6, 0xA5}, "灰階", {2, 2}},
    {"HighPass", charset::kChineseBig5, {0xB0, 0xAA, 0xB3, 0x71, 0xC2, 0x6F, 0xAA, 0x69}, "高通濾波", {2, 2, 2, 2}},
    {"Clear", charset::kChineseBig5, {0xB2, 0x4D, 0xB0, 0xA3, 0xBC, 0x76, 0xB9, 0xB3}, "清除影像", {2, 2, 2, 2}},
    // Second bytes 0x5C, the backslash.
    {"SecondByteBackslash", charset::kChineseBig5, {0xB3, 0x5C, 0xA5, 0x5C, 0xBB, 0x5C}, "許功蓋", {2, 2, 2}},
    {"WithAscii", charset::kChineseBig5, {'X', '=', 0xA4, 0xA4, '1'}, "X=中1", {1, 1, 2, 1}},
    // Code page 950's own additions to Big5: the euro sign and box drawing.
    {"Euro", charset::kChineseBig5, {0xA3, 0xE1}, "€", {2}},
    {"BoxDrawing", charset::kChineseBig5, {0xF9, 0xF9, 0xF9, 0xFE}, "═▓", {2, 2}},
    {"LeadByteAtTheEnd", charset::kChineseBig5, {0xA4, 0xA4, 0xA4}, "中\uFFFD", {2, 1}},
    {"LeadByteAlone", charset::kChineseBig5, {0xA4}, "\uFFFD", {1}},
    // A pair with no character is one replacement; the text after it reads on.
    {"PairWithoutACharacter", charset::kChineseBig5, {0xA3, 0xFE, 'a'}, "\uFFFDa", {2, 1}},
    {"ByteWithoutACharacter", charset::kChineseBig5, {'a', 0xFF, 'b'}, "a\uFFFDb", {1, 1, 1}},
    {"Empty", charset::kChineseBig5, {}, "", {}},
};
INSTANTIATE_TEST_SUITE_P(Big5, CodePageText, testing::ValuesIn(kBig5Cases), CaseName);

const DecodeCase kOtherCases[] = {
    // The label of a chart from an office document, and its font's face name.
    {"Gb2312Label", charset::kGb2312, {0x35, 0xB7, 0xD6}, "5分", {1, 2}},
    {"Gb2312FaceName", charset::kGb2312, {0xCB, 0xCE, 0xCC, 0xE5}, "宋体", {2, 2}},
    {"ShiftJis", charset::kShiftJis, {0x93, 0xFA, 0x96, 0x7B}, "日本", {2, 2}},
    {"ShiftJisSecondByteBackslash", charset::kShiftJis, {0x95, 0x5C, 'a'}, "表a", {2, 1}},
    {"ShiftJisHalfWidthKana", charset::kShiftJis, {0xB1, 0xB2}, "ｱｲ", {1, 1}},
    {"ShiftJisLeadByteAtTheEnd", charset::kShiftJis, {'a', 0x93}, "a\uFFFD", {1, 1}},
    {"Hangul", charset::kHangul, {0xC7, 0xD1, 0xB1, 0xB9}, "한국", {2, 2}},
    {"Johab", charset::kJohab, {0xD0, 0x65}, "한", {2}},
    {"Greek", charset::kGreek, {0xE1, 0xE2}, "αβ", {1, 1}},
    {"Turkish", charset::kTurkish, {0xD0}, "Ğ", {1}},
    {"Vietnamese", charset::kVietnamese, {0xC3}, "Ă", {1}},
    {"Hebrew", charset::kHebrew, {0xE0}, "א", {1}},
    {"Arabic", charset::kArabic, {0xC7}, "ا", {1}},
    {"Baltic", charset::kBaltic, {0xC0}, "Ą", {1}},
    {"Russian", charset::kRussian, {0xC0, 0xE0}, "Аа", {1, 1}},
    {"Thai", charset::kThai, {0xA1}, "ก", {1}},
    {"EastEurope", charset::kEastEurope, {0x8A}, "Š", {1}},
    {"AnsiIsWindows1252", charset::kAnsi, {0x80, 0xE9, 0x93}, "€é“", {1, 1, 1}},
    {"DefaultIsWindows1252", charset::kDefault, {0x80, 0xE9}, "€é", {1, 1}},
    {"Mac", charset::kMac, {0x80}, "Ä", {1}},
    {"Oem", charset::kOem, {0xB0}, "░", {1}},
    // The symbol character set leaves the codes to the font.
    {"SymbolKeepsTheCodes", charset::kSymbol, {0x41, 0x80, 0xFF}, "A\u0080ÿ", {1, 1, 1}},
};
INSTANTIATE_TEST_SUITE_P(OtherCharsets, CodePageText, testing::ValuesIn(kOtherCases), CaseName);

const std::uint8_t kAllCharsets[] = {
    charset::kAnsi,
    charset::kDefault,
    charset::kSymbol,
    charset::kMac,
    charset::kShiftJis,
    charset::kHangul,
    charset::kJohab,
    charset::kGb2312,
    charset::kChineseBig5,
    charset::kGreek,
    charset::kTurkish,
    charset::kVietnamese,
    charset::kHebrew,
    charset::kArabic,
    charset::kBaltic,
    charset::kRussian,
    charset::kThai,
    charset::kEastEurope,
    charset::kOem,
    7,  // a value no font character set has
};

// Western European text reads as it always did where Latin-1 and code page
// 1252 agree: ASCII and 0xA0-0xFF.
TEST(NarrowText, WesternTextIsLatin1ForAnsiDefaultAndUnknownCharsets) {
    ByteString bytes;
    QString latin1;
    for (int b = 0x20; b < 0x100; ++b) {
        if (b >= 0x7F && b < 0xA0) continue;
        bytes.push_back(std::uint8_t(b));
        latin1.append(QChar(b));
    }
    for (std::uint8_t set : {std::uint8_t(charset::kAnsi), std::uint8_t(charset::kDefault), std::uint8_t(7)}) {
        SCOPED_TRACE(int(set));
        EXPECT_EQ(Decode(bytes, set).text, latin1);
    }
}

TEST(NarrowText, AsciiIsAsciiInEveryCharset) {
    ByteString ascii;
    for (int b = 0x20; b < 0x7F; ++b) ascii.push_back(std::uint8_t(b));
    const QString expected = QString::fromLatin1(reinterpret_cast<const char*>(ascii.data()), qsizetype(ascii.size()));
    for (std::uint8_t set : kAllCharsets) {
        SCOPED_TRACE(int(set));
        const NarrowText decoded = Decode(ascii, set);
        EXPECT_EQ(decoded.text, expected);
        EXPECT_EQ(decoded.bytesPerCharacter, std::vector<std::uint8_t>(ascii.size(), 1));
    }
}

// Whatever the bytes, each character accounts for the bytes it came from,
// all of them and no more: every byte alone and every pair of bytes, in
// every character set.
TEST(NarrowText, EveryByteAndPairOfBytesIsAccountedFor) {
    for (std::uint8_t set : kAllCharsets) {
        SCOPED_TRACE(int(set));
        for (int first = 0; first < 256; ++first) {
            for (int second = -1; second < 256; ++second) {
                ByteString bytes{std::uint8_t(first)};
                if (second >= 0) bytes.push_back(std::uint8_t(second));
                const NarrowText decoded = Decode(bytes, set);
                std::size_t sum = 0;
                for (std::uint8_t n : decoded.bytesPerCharacter) sum += n;
                ASSERT_EQ(sum, bytes.size()) << first << " " << second;
                ASSERT_EQ(decoded.text.toUcs4().size(), qsizetype(decoded.bytesPerCharacter.size()))
                    << first << " " << second;
            }
        }
    }
}

// ExtTextOutA gives one advance per byte: a double-byte character moves on
// by the sum of its two.
TEST(CharacterAdvances, ADoubleByteCharacterAdvancesByItsBytesTogether) {
    struct Case {
        const char* name;
        ByteString bytes;
        std::vector<double> byteAdvances;
        std::vector<double> advances;
    };
    const Case cases[] = {
        {"Big5 with a letter", {0xA4, 0xA4, 'a', 0xA4, 0xE5}, {10, 11, 7, 12, 13}, {21, 7, 25}},
        {"lead byte at the end", {0xA4, 0xA4, 0xA4}, {3, 4, 5}, {7, 5}},
        {"pair without a character", {0xA3, 0xFE, 'a'}, {1, 2, 4}, {3, 4}},
        {"too few advances", {0xA4, 0xA4, 'a'}, {10, 11}, {}},
        {"too many advances", {'a'}, {10, 11}, {}},
        {"no advances", {0xA4, 0xA4}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharacterAdvances(Decode(c.bytes, charset::kChineseBig5), c.byteAdvances), c.advances);
    }
}

TEST(FontText, DecodesByTheFontsCharsetWithAdvancesPerCharacter) {
    const ByteString bytes{0xA4, 0xA4, 'a', 0xA4, 0xE5};
    const std::vector<double> byteAdvances{10, 11, 7, 12, 13};
    const metafile::FontText big5 = DecodeFontText(bytes, byteAdvances, charset::kChineseBig5, "MingLiU");
    EXPECT_EQ(Utf8(big5.text), "中a文");
    EXPECT_EQ(big5.advances, (std::vector<double>{21, 7, 25}));
    // The same bytes in a Western font are five characters.
    const metafile::FontText western = DecodeFontText(bytes, byteAdvances, charset::kAnsi, "Arial");
    EXPECT_EQ(Utf8(western.text), "¤¤a¤å");
    EXPECT_EQ(western.advances, byteAdvances);
    EXPECT_TRUE(DecodeFontText(bytes, {}, charset::kChineseBig5, "MingLiU").advances.empty());
}

}  // namespace
