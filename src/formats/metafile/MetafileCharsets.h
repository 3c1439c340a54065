#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QString>

#include "formats/metafile/MetafileObjects.h"

// 8-bit text of metafile records (EMR_EXTTEXTOUTA, EMR_POLYTEXTOUTA,
// EMR_SMALLTEXTOUT with ETO_SMALL_CHARS, META_TEXTOUT, META_EXTTEXTOUT, and
// the face names of META_CREATEFONTINDIRECT) is in the code page of the
// character set of the font it is drawn in, or, in a symbol font, the codes
// of that font.
namespace metafile {

// LOGFONT character sets (lfCharSet), [MS-WMF] 2.1.1.5.
namespace charset {
enum : std::uint8_t {
    kAnsi = 0,
    kDefault = 1,
    kSymbol = 2,
    kMac = 77,
    kShiftJis = 128,
    kHangul = 129,
    kJohab = 130,
    kGb2312 = 134,
    kChineseBig5 = 136,
    kGreek = 161,
    kTurkish = 162,
    kVietnamese = 163,
    kHebrew = 177,
    kArabic = 178,
    kBaltic = 186,
    kRussian = 204,
    kThai = 222,
    kEastEurope = 238,
    kOem = 255,
};
}  // namespace charset

// The platform's code page for the symbol character set: each byte is a code
// of the font, and is kept as the character U+0000-U+00FF of the same number.
inline constexpr int kSymbolCodePage = 42;

// The Windows code page of 8-bit text in a font of `charset`.
int CodePageOfCharset(std::uint8_t charset);

// 8-bit text decoded, and how many bytes each character was made of (one per
// character, a surrogate pair counting as one), so that what the record
// gives per byte can be given per character.
struct NarrowText {
    QString text;
    std::vector<std::uint8_t> bytesPerCharacter;
};

// `bytes` in `codePage`, as CodePageOfCharset gives it. A byte that begins a
// double-byte character takes the next byte with it; a pair or a byte that
// stands for nothing, and a first byte with nothing after it, give one
// U+FFFD. Never reads past `bytes`; the work is a table look-up per byte.
NarrowText DecodeNarrow(std::span<const std::uint8_t> bytes, int codePage);

// Each character's advance, the sum of its bytes' advances (ExtTextOutA's dx
// array has one entry per byte). Empty when `byteAdvances` is not one per
// byte of the text.
std::vector<double> CharacterAdvances(const NarrowText& text, std::span<const double> byteAdvances);

// What 8-bit text in a font shows and how far each character advances: the
// codes of a symbol font named `face` (whatever its character set) as the
// characters they stand for, one per byte; any other font's bytes in the code
// page of `charset`. `advances` is empty when `byteAdvances` is.
struct FontText {
    QString text;
    std::vector<double> advances;
};
FontText DecodeFontText(std::span<const std::uint8_t> bytes, std::span<const double> byteAdvances, std::uint8_t charset,
                        const QString& face);

// The same for UTF-16 text (EMR_EXTTEXTOUTW and the like), `units` in
// little-endian order: in a symbol font each unit is a code of the font, in
// any other font the character it is. `advances` stay one per unit.
FontText DecodeWideFontText(std::span<const std::uint8_t> units, std::span<const double> advances, const QString& face);

// What a text record's `codes`, 8-bit or UTF-16 (`wide`), show in `font`.
FontText TextInFont(const Font& font, std::span<const std::uint8_t> codes, bool wide, std::span<const double> advances);

}  // namespace metafile
