// The codes of the symbol fonts as the Unicode characters they stand for,
// and the font that draws them. The expected characters are those of the
// sources named in MetafileSymbolFonts.NOTICE.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QString>

#include "formats/metafile/MetafileCharsets.h"
#include "formats/metafile/MetafileSymbolFonts.h"
#include "unit/MetafileTestFiles.h"

namespace {

using metafile::SymbolCharacter;
using metafile::SymbolFont;
using metafile::SymbolFontOf;
using metafile::SymbolText;

const SymbolFont kSymbolFonts[] = {SymbolFont::Symbol, SymbolFont::Wingdings, SymbolFont::Wingdings2,
                                   SymbolFont::Wingdings3, SymbolFont::Webdings};

TEST(SymbolFontOf, MatchesTheFaceNameWhateverItsCase) {
    struct Case {
        const char* face;
        SymbolFont font;
    };
    const Case cases[] = {
        {"Symbol", SymbolFont::Symbol},
        {"SYMBOL", SymbolFont::Symbol},
        {"Wingdings", SymbolFont::Wingdings},
        {"wingdings", SymbolFont::Wingdings},
        {"Wingdings 2", SymbolFont::Wingdings2},
        {"WINGDINGS 3", SymbolFont::Wingdings3},
        {"Webdings", SymbolFont::Webdings},
        {"Wingdings2", SymbolFont::None},
        {"Wingdings 4", SymbolFont::None},
        {"Symbol Sans", SymbolFont::None},
        {" Symbol", SymbolFont::None},
        {"MT Extra", SymbolFont::None},
        {"Arial", SymbolFont::None},
        {"", SymbolFont::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(SymbolFontOf(QString::fromLatin1(c.face)), c.font);
    }
}

struct CharacterCase {
    const char* name;
    SymbolFont font;
    char32_t code;
    char32_t character;
};

// Failures name the case, not its bytes.
void PrintTo(const CharacterCase& c, std::ostream* os) { *os << c.name; }

class SymbolCode : public testing::TestWithParam<CharacterCase> {};

TEST_P(SymbolCode, StandsForItsUnicodeCharacter) {
    const CharacterCase& c = GetParam();
    EXPECT_EQ(std::uint32_t(SymbolCharacter(c.font, c.code)), std::uint32_t(c.character));
}

const CharacterCase kCharacterCases[] = {
    {"WingdingsSmilingFace", SymbolFont::Wingdings, 0x4A, 0x263A},
    {"WingdingsCheckMark", SymbolFont::Wingdings, 0xFC, 0x2713},
    {"WingdingsPencil", SymbolFont::Wingdings, 0x21, 0x1F589},
    {"WingdingsBullet", SymbolFont::Wingdings, 0x9F, 0x2022},
    {"WingdingsCircledDigitOne", SymbolFont::Wingdings, 0x81, 0x2780},
    {"WingdingsTrademarkedLogoHasNone", SymbolFont::Wingdings, 0xFF, 0xF0FF},
    {"Wingdings2Pen", SymbolFont::Wingdings2, 0x21, 0x1F58A},
    {"Wingdings2BallotBoxWithCheck", SymbolFont::Wingdings2, 0x52, 0x2611},
    {"Wingdings3LeftArrow", SymbolFont::Wingdings3, 0x21, 0x2B60},
    {"Wingdings3UpTriangle", SymbolFont::Wingdings3, 0x70, 0x25B2},
    {"WebdingsSpider", SymbolFont::Webdings, 0x21, 0x1F577},
    {"WebdingsHeavyCheckMark", SymbolFont::Webdings, 0x61, 0x2714},
    {"WebdingsDove", SymbolFont::Webdings, 0xFF, 0x1F54A},
    {"SymbolAlpha", SymbolFont::Symbol, 0x61, 0x03B1},
    {"SymbolCapitalAlpha", SymbolFont::Symbol, 0x41, 0x0391},
    {"SymbolCapitalDelta", SymbolFont::Symbol, 0x44, 0x0394},
    {"SymbolCapitalOmega", SymbolFont::Symbol, 0x57, 0x03A9},
    {"SymbolMu", SymbolFont::Symbol, 0x6D, 0x03BC},
    {"SymbolPi", SymbolFont::Symbol, 0x70, 0x03C0},
    {"SymbolFinalSigma", SymbolFont::Symbol, 0x56, 0x03C2},
    {"SymbolForAll", SymbolFont::Symbol, 0x22, 0x2200},
    {"SymbolMinus", SymbolFont::Symbol, 0x2D, 0x2212},
    {"SymbolDigitStays", SymbolFont::Symbol, 0x30, 0x0030},
    {"SymbolDegree", SymbolFont::Symbol, 0xB0, 0x00B0},
    {"SymbolSquareBracketPiece", SymbolFont::Symbol, 0xEA, 0x23A2},
    {"SymbolCopyrightSerif", SymbolFont::Symbol, 0xD3, 0x00A9},
    {"SymbolHasNothingAt7F", SymbolFont::Symbol, 0x7F, 0xF07F},
    // The same codes where wide-character records carry them.
    {"PrivateUseForm", SymbolFont::Wingdings, 0xF04A, 0x263A},
    {"PrivateUseFormOfSymbol", SymbolFont::Symbol, 0xF061, 0x03B1},
    // Control codes and characters outside the fonts' codes stay.
    {"ControlCodeStays", SymbolFont::Wingdings, 0x0D, 0x0D},
    {"WideCharacterStays", SymbolFont::Wingdings, 0x4E2D, 0x4E2D},
    {"PrivateUseBelowTheCodesStays", SymbolFont::Wingdings, 0xF01F, 0xF01F},
    {"NotASymbolFont", SymbolFont::None, 0x4A, 0x4A},
};
std::string CaseName(const testing::TestParamInfo<CharacterCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Tables, SymbolCode, testing::ValuesIn(kCharacterCases), CaseName);

TEST(SymbolText, GivesOneCharacterPerCode) {
    const std::vector<std::uint8_t> bytes{0x4A, 0x21, 0xFC};
    const QString text = SymbolText(SymbolFont::Wingdings, bytes);
    EXPECT_EQ(text.toStdString(), "☺\U0001F589✓");
    EXPECT_EQ(text.toUcs4().size(), 3);
    // Wide records: the codes as they are and at U+F0xx.
    EXPECT_EQ(SymbolText(SymbolFont::Wingdings, QStringLiteral("J\uF04A!")).toStdString(), "☺☺\U0001F589");
}

// A symbol font is known by its face whatever character set the LOGFONT
// gives (office documents draw Symbol with the default one), and its text is
// one character per byte with the record's advances as they are.
TEST(SymbolText, TakesTheFaceOverTheCharset) {
    const std::vector<std::uint8_t> bytes{0xEA, 0xFA};  // square bracket pieces
    const std::vector<double> advances{5, 6};
    for (std::uint8_t set :
         {metafile::charset::kSymbol, metafile::charset::kDefault, metafile::charset::kChineseBig5}) {
        SCOPED_TRACE(int(set));
        const metafile::FontText text = metafile::DecodeFontText(bytes, advances, set, "Symbol");
        EXPECT_EQ(text.text.toStdString(), "⎢⎥");
        EXPECT_EQ(text.advances, advances);
    }
    const std::vector<std::uint8_t> wingdings2{0xEA, 0x52};
    EXPECT_EQ(
        metafile::DecodeFontText(wingdings2, advances, metafile::charset::kSymbol, "Wingdings 2").text.toStdString(),
        "🟊☑");
}

// The family named for symbol text is found through fontconfig and has a
// glyph for every character the tables give.
TEST(SymbolFamily, DrawsEveryCharacterOfTheTables) {
    metafile_tests::EnsureGuiApplication();
    const QString family = QString::fromLatin1(metafile::kSymbolFamily);
    if (!QFontDatabase::families().contains(family))
        GTEST_SKIP() << "The font family " << metafile::kSymbolFamily
                     << " is not installed: its Debian package, fonts-symbola, comes with scripts/setup.sh";
    const QFont font(family);
    EXPECT_EQ(QFontInfo(font).family(), family);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    int characters = 0;
    for (SymbolFont f : kSymbolFonts) {
        for (char32_t code = 0x20; code <= 0xFF; ++code) {
            const char32_t c = SymbolCharacter(f, code);
            if (c >= 0xF000 && c <= 0xF0FF) continue;  // a code with no character
            ++characters;
            EXPECT_TRUE(raw.supportsCharacter(uint(c)))
                << int(f) << " " << std::hex << std::uint32_t(code) << " U+" << std::uint32_t(c);
        }
    }
    EXPECT_GT(characters, 1000);
}

}  // namespace
