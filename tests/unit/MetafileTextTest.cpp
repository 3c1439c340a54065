// Text records drawn as the platform draws them: 8-bit text in the code page
// of its font's character set, symbol fonts as the characters they stand
// for, clipped text measured where its rectangle lets it through, and every
// character charged.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QString>

#include "formats/metafile/MetafileBudget.h"
#include "formats/metafile/MetafileCanvas.h"
#include "formats/metafile/MetafileFormat.h"
#include "formats/metafile/MetafileRecords.h"
#include "formats/metafile/MetafileRender.h"
#include "formats/metafile/MetafileSymbolFonts.h"
#include "support/Files.h"
#include "support/LittleEndian.h"
#include "support/MetafileFiles.h"

using namespace metafile_tests;

namespace {

namespace emr = metafile::emr;
namespace wmr = metafile::wmr;

Bytes Utf16(const QString& s) {
    Bytes b;
    for (QChar c : s) Append16(b, c.unicode());
    return b;
}

// EXTCREATEFONTINDIRECTW into slot 1: a LOGFONT of `height` in `charset`.
Bytes EmfFont(std::int32_t height, std::uint8_t charset, const QString& face) {
    Bytes logfont;
    for (std::int32_t v : {height, 0, 0, 0, 400}) Append32(logfont, std::uint32_t(v));
    logfont.insert(logfont.end(), {0, 0, 0, charset, 0, 0, 0, 0});
    const Bytes name = Utf16(face);
    logfont.insert(logfont.end(), name.begin(), name.end());
    logfont.resize(92, 0);
    return EmfRecord(kExtCreateFontIndirectW, {1}, logfont);
}

// EXTTEXTOUTA (8-bit `codes`) or EXTTEXTOUTW (UTF-16 `codes`) at (8, 20),
// top-left aligned, with advances when `dx` is not empty.
Bytes EmfText(bool wide, const Bytes& codes, const std::vector<std::int32_t>& dx = {}) {
    const std::int32_t chars = std::int32_t(wide ? codes.size() / 2 : codes.size());
    const std::int32_t offString = 76, offDx = dx.empty() ? 0 : offString + std::int32_t((codes.size() + 3) / 4 * 4);
    Bytes tail;
    for (std::int32_t v : {8, 20, chars, offString, 0, 0, 0, 0, 0, offDx}) Append32(tail, std::uint32_t(v));
    tail.insert(tail.end(), codes.begin(), codes.end());
    while (tail.size() % 4) tail.push_back(0);
    for (std::int32_t d : dx) Append32(tail, std::uint32_t(d));
    return EmfRecord(wide ? emr::kExtTextOutW : emr::kExtTextOutA, {0, 0, 96, 96, 1, 0, 0}, tail);
}

QImage DrawEmf(const Bytes& font, const Bytes& text) {
    return PaintAll(*Load(MakeEmf({EmfRecord(emr::kSetBkMode, {1}), font, Select(1), text})));
}

// CREATEFONTINDIRECT (slot 0): a font of `height` in `charset`, its face
// name `face` as bytes.
Bytes WmfFont(std::int16_t height, std::uint8_t charset, const Bytes& face) {
    Bytes tail{0, 0, 0, charset, 0, 0, 0, 0};
    tail.insert(tail.end(), face.begin(), face.end());
    tail.resize(8 + 32, 0);
    return WmfRecord(wmr::kCreateFontIndirect, {height, 0, 0, 0, 400}, tail);
}

Bytes Latin1(const std::string& s) { return Bytes(s.begin(), s.end()); }

// EXTTEXTOUT of 8-bit `codes` at (x, y), clipped to `clip` when given.
Bytes WmfText(std::int16_t x, std::int16_t y, const Bytes& codes, const std::vector<std::int16_t>& clip = {}) {
    Bytes tail;
    for (std::int16_t v : clip) Append16(tail, std::uint16_t(v));
    tail.insert(tail.end(), codes.begin(), codes.end());
    return WmfRecord(wmr::kExtTextOut,
                     {y, x, std::int32_t(codes.size()), clip.empty() ? 0 : std::int32_t(metafile::eto::kClipped)},
                     tail);
}

QImage DrawWmf(const Bytes& font, const Bytes& text) {
    return PaintAll(*Load(MakeWmf({WmfRecord(wmr::kSetBkMode, {1}), font, WmfRecord(wmr::kSelectObject, {0}), text})));
}

// How far two drawings differ as they are seen, on white (0..255).
double Difference(const QImage& a, const QImage& b) {
    QImage reference(b.size(), QImage::Format_RGB32);
    reference.fill(Qt::white);
    QPainter(&reference).drawImage(0, 0, b);
    return MeanDifference(a, reference);
}

int InkedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 128;
    return n;
}

// ---- 8-bit text in the code page of its font's character set ------------

struct CharsetText {
    std::string what;
    std::uint8_t charset;
    Bytes bytes;      // the text in the code page of `charset`
    QString unicode;  // what it says
    friend void PrintTo(const CharsetText& c, std::ostream* os) { *os << c.what; }
};

const CharsetText kCharsetTexts[] = {
    {"Big5", 136, {0xA4, 0xA4, 0xA4, 0xE5}, QString::fromUtf8("中文")},
    {"GB2312", 134, {0xD6, 0xD0, 0xCE, 0xC4}, QString::fromUtf8("中文")},
    {"ShiftJis", 128, {0x93, 0xFA, 0x96, 0x7B}, QString::fromUtf8("日本")},
    {"Hangul", 129, {0xC7, 0xD1, 0xB1, 0xB9}, QString::fromUtf8("한국")},
    {"Greek", 161, {0xE1, 0xE2, 0xE3}, QString::fromUtf8("αβγ")},
    {"Russian", 204, {0xC4, 0xE0, 0xF8}, QString::fromUtf8("Даш")},
};

const QString kCjkFace = QStringLiteral("WenQuanYi Micro Hei");

class MetafileTextDrawing : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

class NarrowTextCharset : public MetafileDrawingTest<CharsetText> {};

// Drawn as the same characters sent as UTF-16, and not as the Latin-1
// letters of the same bytes.
TEST_P(NarrowTextCharset, EnhancedDrawsTheCharactersOfTheFontsCodePage) {
    const CharsetText& c = GetParam();
    const QImage expected = DrawEmf(EmfFont(-30, c.charset, kCjkFace), EmfText(true, Utf16(c.unicode)));
    ASSERT_GT(InkedPixels(expected), 50);
    EXPECT_EQ(DrawEmf(EmfFont(-30, c.charset, kCjkFace), EmfText(false, c.bytes)), expected);
    EXPECT_NE(DrawEmf(EmfFont(-30, 0, kCjkFace), EmfText(false, c.bytes)), expected);
}

TEST_P(NarrowTextCharset, WindowsDrawsTheCharactersOfTheFontsCodePage) {
    const CharsetText& c = GetParam();
    const QImage expected = DrawEmf(EmfFont(-30, c.charset, kCjkFace), EmfText(true, Utf16(c.unicode)));
    const Bytes face = Latin1(kCjkFace.toStdString());
    EXPECT_LT(Difference(DrawWmf(WmfFont(-30, c.charset, face), WmfText(8, 20, c.bytes)), expected), 0.5);
    EXPECT_GT(Difference(DrawWmf(WmfFont(-30, 0, face), WmfText(8, 20, c.bytes)), expected), 2.0);
}

INSTANTIATE_TEST_SUITE_P(MetafileText, NarrowTextCharset, testing::ValuesIn(kCharsetTexts), NameByWhat());

// A double-byte character takes the advances of both its bytes.
TEST_F(MetafileTextDrawing, DoubleByteCharacterAdvancesByTheSumOfItsBytesAdvances) {
    const Bytes font = EmfFont(-24, 136, kCjkFace);
    const Bytes big5 = kCharsetTexts[0].bytes, text = Utf16(kCharsetTexts[0].unicode);
    const QImage byBytes = DrawEmf(font, EmfText(false, big5, {20, 20, 20, 20}));
    EXPECT_EQ(byBytes, DrawEmf(font, EmfText(true, text, {40, 40})));
    EXPECT_NE(byBytes, DrawEmf(font, EmfText(true, text, {20, 20})));
}

// A Windows font's face name is in the code page of its character set: a
// face named in Chinese is found as it is by its Unicode name.
TEST_F(MetafileTextDrawing, WindowsFaceNameIsReadInTheFontsCodePage) {
    const QString face = QString::fromUtf8("文泉驛微米黑");
    const Bytes big5Face{0xA4, 0xE5, 0xAC, 0x75, 0xC5, 0xE6, 0xB7, 0x4C, 0xA6, 0xCC, 0xB6, 0xC2};
    const Bytes text = Latin1("Wg");
    const QImage expected = DrawEmf(EmfFont(-40, 136, face), EmfText(true, Utf16("Wg")));
    const QString asLatin1 =
        QString::fromLatin1(reinterpret_cast<const char*>(big5Face.data()), qsizetype(big5Face.size()));
    const QImage misread = DrawEmf(EmfFont(-40, 136, asLatin1), EmfText(true, Utf16("Wg")));
    ASSERT_GT(Difference(expected, misread), 1.0);  // the face shows in the drawing
    EXPECT_LT(Difference(DrawWmf(WmfFont(-40, 136, big5Face), WmfText(8, 20, text)), expected), 0.5);
}

// ---- Symbol fonts ----------------------------------------------------------

struct SymbolCase {
    std::string what;
    QString face;
    metafile::SymbolFont font;
    std::uint8_t code;
    friend void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.what; }
};

const SymbolCase kSymbolCases[] = {
    {"SymbolAlpha", "Symbol", metafile::SymbolFont::Symbol, 0x61},
    {"WingdingsSmile", "Wingdings", metafile::SymbolFont::Wingdings, 0x4A},
    {"Wingdings2", "Wingdings 2", metafile::SymbolFont::Wingdings2, 0x50},
    {"Wingdings3", "wingdings 3", metafile::SymbolFont::Wingdings3, 0x41},
    {"Webdings", "Webdings", metafile::SymbolFont::Webdings, 0x6E},
};

class SymbolFontText : public MetafileDrawingTest<SymbolCase> {};

// The code is drawn as the character it stands for, in Symbola, from an
// 8-bit record, from a UTF-16 record at the code or at U+F000 plus the
// code, and from a Windows record; not as the letter of its number.
TEST_P(SymbolFontText, DrawsTheCharacterTheCodeStandsFor) {
    const SymbolCase& c = GetParam();
    const char32_t shown = metafile::SymbolCharacter(c.font, c.code);
    ASSERT_NE(shown, char32_t(c.code));
    const Bytes symbola = EmfFont(-40, 2, QString::fromLatin1(metafile::kSymbolFamily));
    const QImage expected = DrawEmf(symbola, EmfText(true, Utf16(QString::fromUcs4(&shown, 1))));
    ASSERT_GT(InkedPixels(expected), 20);
    const Bytes font = EmfFont(-40, 2, c.face);
    EXPECT_EQ(DrawEmf(font, EmfText(false, {c.code})), expected);
    EXPECT_EQ(DrawEmf(font, EmfText(true, Utf16(QString(QChar(c.code))))), expected);
    EXPECT_EQ(DrawEmf(font, EmfText(true, Utf16(QString(QChar(0xF000 + c.code))))), expected);
    EXPECT_NE(DrawEmf(symbola, EmfText(false, {c.code})), expected);
    const Bytes wmfFont = WmfFont(-40, 2, Latin1(c.face.toStdString()));
    EXPECT_LT(Difference(DrawWmf(wmfFont, WmfText(8, 20, {c.code})), expected), 0.5);
}

INSTANTIATE_TEST_SUITE_P(MetafileText, SymbolFontText, testing::ValuesIn(kSymbolCases), NameByWhat());

// ---- What a placeable file's drawing covers --------------------------------

struct ClippedCase {
    std::string what;
    std::vector<std::int16_t> clip;  // left, top, right, bottom; empty: not clipped
    bool keepsItsBox;
    friend void PrintTo(const ClippedCase& c, std::ostream* os) { *os << c.what; }
};

class PlaceableTextBounds : public MetafileDrawingTest<ClippedCase> {};

// A red square, then text in a font far taller than the picture. Where the
// text is drawn, inside its clipping rectangle, is what it covers: inside
// the box, the picture keeps its box; spilling out of it, the drawing is
// shrunk to fit, the square with it.
TEST_P(PlaceableTextBounds, ClippedTextCoversWhatItsRectangleLetsThrough) {
    const Bytes file = MakeWmf({
        WmfRecord(wmr::kSetBkMode, {1}),
        WmfRecord(wmr::kCreateBrushIndirect, {0, 0x00FF, 0, 0}),  // BS_SOLID, red
        WmfRecord(wmr::kSelectObject, {0}),
        WmfRecord(wmr::kRectangle, {30, 30, 10, 10}),  // bottom, right, top, left
        WmfFont(-400, 0, Latin1("DejaVu Sans")),
        WmfRecord(wmr::kSelectObject, {1}),
        WmfText(0, 50, Latin1("WW"), GetParam().clip),
    });
    const QImage image = PaintAll(*Load(file));
    EXPECT_EQ(Pixel(image, 20, 20) == kRed, GetParam().keepsItsBox);
}

const ClippedCase kClippedCases[] = {
    {"ClippedInsideTheBox", {0, 50, 96, 70}, true},
    {"NotClipped", {}, false},
    {"ClippedToMoreThanTheBox", {0, 50, 2000, 2000}, false},
    {"ClippedWhereTheTextIsNot", {-900, -900, -800, -800}, true},
};
INSTANTIATE_TEST_SUITE_P(MetafileText, PlaceableTextBounds, testing::ValuesIn(kClippedCases), NameByWhat());

// ---- Glyphs charged wherever they fall -------------------------------------

struct ChargeCase {
    std::string what;
    bool measuring;  // the pass that finds what a placeable file covers
    double x;        // where the runs start, logical
    bool withAdvances;
    friend void PrintTo(const ChargeCase& c, std::ostream* os) { *os << c.what; }
};

class GlyphCharge : public MetafileDrawingTest<ChargeCase> {};

// Runs of 16384 characters, again and again: the budget runs out after as
// many as it covers at kGlyphCost a character, whether the runs are drawn,
// measured, or lie far outside the picture.
TEST_P(GlyphCharge, EveryCharacterIsChargedBeforeItIsShaped) {
    const ChargeCase& c = GetParam();
    constexpr int kChars = 16384;
    const QSize size(200, 200);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    metafile::Canvas canvas(c.measuring ? nullptr : &image, QTransform(), size, 1, 1, 4);
    metafile::TextRun run;
    run.reference = QPointF(c.x, 100);
    run.text = QString(kChars, QChar('W'));
    if (c.withAdvances) run.advances.assign(kChars, 0.0);
    double budget = 0;  // what a picture of this size may cost, to a million
    for (metafile::WorkBudget b(size); b.Afford(metafile::Work{1e6, 0, 0});) budget += 1e6;
    const int covered = int((budget + 1e6) / (metafile::kGlyphCost * kChars));
    int runs = 0;
    while (!canvas.BudgetSpent() && runs <= covered + 1) {
        canvas.Text(run);
        ++runs;
    }
    EXPECT_TRUE(canvas.BudgetSpent());
    EXPECT_LE(runs, covered + 1);
}

const ChargeCase kChargeCases[] = {
    {"DrawnFarLeft", false, -3e6, false},   {"DrawnFarLeftWithAdvances", false, -3e6, true},
    {"MeasuredInside", true, 0, false},     {"MeasuredInsideWithAdvances", true, 0, true},
    {"MeasuredFarLeft", true, -3e6, false},
};
INSTANTIATE_TEST_SUITE_P(MetafileText, GlyphCharge, testing::ValuesIn(kChargeCases), NameByWhat());

// Files that asked for unbounded text work (runs far outside the picture,
// shaped one by one) run out of budget.
struct RegressionFile {
    std::string what;
    std::string file;
    friend void PrintTo(const RegressionFile& c, std::ostream* os) { *os << c.what; }
};

class TextRegression : public MetafileDrawingTest<RegressionFile> {};

TEST_P(TextRegression, RunsOutOfBudget) {
    const Bytes bytes = ReadFileBytes(kData + "regression/" + GetParam().file);
    const metafile::CheckedMetafile checked = metafile::CheckMetafile(bytes);
    metafile::RenderReport report;
    metafile::Render(bytes, checked, checked.width, checked.height, &report);
    EXPECT_TRUE(report.budgetSpent);
}

const RegressionFile kRegressionFiles[] = {
    {"PolyTextOutFarLeft", "emf_polytext_offscreen_2000x16k.emf"},
};
INSTANTIATE_TEST_SUITE_P(MetafileText, TextRegression, testing::ValuesIn(kRegressionFiles), NameByWhat());

}  // namespace
