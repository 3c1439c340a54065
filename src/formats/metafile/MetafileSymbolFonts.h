#pragma once

#include <cstdint>
#include <span>

#include <QString>

// The symbol fonts of the platform. Their characters sit on the codes of
// ordinary letters (Wingdings' "J" is a smiling face), and the fonts
// themselves are not on this system, so their text is drawn as the Unicode
// characters those codes stand for, in a font that has them.
namespace metafile {

enum class SymbolFont { None, Symbol, Wingdings, Wingdings2, Wingdings3, Webdings };

// Which symbol font a LOGFONT face name asks for; face names match whatever
// their case, as the platform's font mapper matches them.
SymbolFont SymbolFontOf(const QString& face);

// The character `code` stands for in `font`: codes 0x20-0xFF, or the same
// codes at U+F020-U+F0FF, where wide-character records and some writers
// carry them. A code of the range with no character of its own gives its
// U+F0xx form, which no fallback font draws; any other code is returned as
// it is.
char32_t SymbolCharacter(SymbolFont font, char32_t code);

// Text in a symbol font, one code per byte (8-bit records) or per UTF-16
// unit (wide records), as the characters the codes stand for. Each code
// gives one character, so advances kept per code still line up.
QString SymbolText(SymbolFont font, std::span<const std::uint8_t> codes);
QString SymbolText(SymbolFont font, const QString& codes);

// A family that has every character the symbol fonts stand for (Debian's
// fonts-symbola, installed by scripts/setup.sh).
inline constexpr char kSymbolFamily[] = "Symbola";

}  // namespace metafile
