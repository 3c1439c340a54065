#include "formats/metafile/MetafileCharsets.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "formats/metafile/MetafileSymbolFonts.h"

namespace metafile {
namespace {

// DEFAULT_CHARSET, OEM_CHARSET and MAC_CHARSET stand for code pages of the
// system that plays the metafile, set by its locale, which the file does not
// record. Which locale the platform had is not known here: these are a US
// English system's, whose ANSI code page keeps 8-bit text in such fonts read
// as Western European, as this program always read it.
constexpr int kSystemAnsiCodePage = 1252, kSystemOemCodePage = 437, kSystemMacCodePage = 10000;

// The platform's character set to code page table (Microsoft's documentation
// of the font charsets and of TranslateCharsetInfo).
struct CharsetCodePage {
    std::uint8_t charset;
    int codePage;
};
constexpr CharsetCodePage kCodePages[] = {
    {charset::kAnsi, 1252},
    {charset::kDefault, kSystemAnsiCodePage},
    {charset::kSymbol, kSymbolCodePage},
    {charset::kMac, kSystemMacCodePage},
    {charset::kShiftJis, 932},
    {charset::kHangul, 949},
    {charset::kJohab, 1361},
    {charset::kGb2312, 936},
    {charset::kChineseBig5, 950},
    {charset::kGreek, 1253},
    {charset::kTurkish, 1254},
    {charset::kVietnamese, 1258},
    {charset::kHebrew, 1255},
    {charset::kArabic, 1256},
    {charset::kBaltic, 1257},
    {charset::kRussian, 1251},
    {charset::kThai, 874},
    {charset::kEastEurope, 1250},
    {charset::kOem, kSystemOemCodePage},
};

constexpr char16_t kReplacement = 0xFFFD;

// glibc's iconv from one code page to wchar_t, which glibc keeps as UCS-4.
// It covers every code page of the table, Johab included, and says apart a
// byte that begins a longer sequence (EINVAL) from one that is wrong
// (EILSEQ), which is what splits text into characters.
static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
class Converter {
public:
    enum class Result { Character, Incomplete, Invalid };

    explicit Converter(int codePage) : cd_(iconv_open("WCHAR_T", IconvName(codePage).c_str())) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return reinterpret_cast<std::intptr_t>(cd_) != -1; }  // iconv_open fails with (iconv_t)-1

    // What `n` bytes stand for as exactly one character. Every character of
    // the code pages of the table lies in the Basic Multilingual Plane.
    Result Convert(const std::uint8_t* in, std::size_t n, char16_t& c) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::array<std::uint32_t, 4> out{};  // WCHAR_T: 32-bit code points in the machine's order
        char* inAt = const_cast<char*>(reinterpret_cast<const char*>(in));  // iconv only reads it
        std::size_t inLeft = n;
        char* outAt = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = sizeof out;
        if (iconv(cd_, &inAt, &inLeft, &outAt, &outLeft) == std::size_t(-1))
            return errno == EINVAL ? Result::Incomplete : Result::Invalid;
        // The converters that join a letter to the marks after it (CP1255,
        // CP1258) hold the letter back until told that the input has ended.
        if (iconv(cd_, nullptr, nullptr, &outAt, &outLeft) == std::size_t(-1)) return Result::Invalid;
        if (inLeft != 0 || sizeof out - outLeft != sizeof out[0] || out[0] > 0xFFFF) return Result::Invalid;
        c = char16_t(out[0]);
        return Result::Character;
    }

private:
    static std::string IconvName(int codePage) {
        return codePage == kSystemMacCodePage ? "MACINTOSH" : "CP" + std::to_string(codePage);
    }

    iconv_t cd_;
};

// What a code page makes of each byte, and of each pair that begins with a
// lead byte, asked of the converter once per code page and process (at most
// 128 x 256 pairs): then any text is a table look-up per byte.
class CodePageTable {
public:
    explicit CodePageTable(int codePage);
    NarrowText Decode(std::span<const std::uint8_t> bytes) const;

private:
    void ReadPairs(Converter& converter, std::uint8_t lead);

    std::array<char16_t, 256> single_{};     // what each byte is alone; kReplacement for nothing
    std::array<std::int16_t, 256> leadRow_;  // the lead bytes' rows in pairs_, -1 for the others
    std::vector<char16_t> pairs_;            // 256 per lead byte: what it and the next byte are
};

CodePageTable::CodePageTable(int codePage) {
    leadRow_.fill(-1);
    // Bytes 0x00-0x7F are ASCII in every Windows code page (glibc's Johab
    // makes 0x5C the won sign, after KS C 5601). Without a converter, and
    // for the symbol code page, each byte is the character of its number, as
    // this program read all 8-bit text before.
    for (std::size_t b = 0; b < single_.size(); ++b) single_[b] = char16_t(b);
    if (codePage == kSymbolCodePage) return;
    Converter converter(codePage);
    if (!converter.Ok()) return;
    for (std::size_t b = 0x80; b < single_.size(); ++b) {
        const std::uint8_t byte = std::uint8_t(b);
        switch (converter.Convert(&byte, 1, single_[b])) {
            case Converter::Result::Character: break;
            case Converter::Result::Incomplete:
                single_[b] = kReplacement;
                ReadPairs(converter, byte);
                break;
            case Converter::Result::Invalid: single_[b] = kReplacement; break;
        }
    }
}

// The platform's double-byte tables give every byte after a lead byte a
// place, so a pair that stands for nothing is one character, not two.
void CodePageTable::ReadPairs(Converter& converter, std::uint8_t lead) {
    leadRow_[lead] = std::int16_t(pairs_.size() / 256);
    for (int trail = 0; trail < 256; ++trail) {
        const std::uint8_t pair[2] = {lead, std::uint8_t(trail)};
        char16_t c = kReplacement;
        if (converter.Convert(pair, 2, c) != Converter::Result::Character) c = kReplacement;
        pairs_.push_back(c);
    }
}

// One UTF-16 unit per character, each made of one or two bytes: the text
// and the counts are written in place, at most one per byte.
NarrowText CodePageTable::Decode(std::span<const std::uint8_t> bytes) const {
    NarrowText out;
    out.text.resize(qsizetype(bytes.size()));
    out.bytesPerCharacter.resize(bytes.size());
    char16_t* text = reinterpret_cast<char16_t*>(out.text.data());
    std::size_t n = 0;
    for (std::size_t i = 0; i < bytes.size(); ++n) {
        const std::int16_t row = leadRow_[bytes[i]];
        if (row < 0) {
            text[n] = single_[bytes[i]];
            out.bytesPerCharacter[n] = 1;
            ++i;
        } else if (i + 1 < bytes.size()) {
            text[n] = pairs_[std::size_t(row) * 256 + bytes[i + 1]];
            out.bytesPerCharacter[n] = 2;
            i += 2;
        } else {
            text[n] = kReplacement;
            out.bytesPerCharacter[n] = 1;
            ++i;
        }
    }
    out.text.truncate(qsizetype(n));
    out.bytesPerCharacter.resize(n);
    return out;
}

// Tables are made when a code page is first asked for and kept for the
// process; CodePageOfCharset gives only the code pages of its table.
const CodePageTable& TableOf(int codePage) {
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<const CodePageTable>> tables;
    const std::lock_guard lock(mutex);
    std::unique_ptr<const CodePageTable>& table = tables[codePage];
    if (!table) table = std::make_unique<const CodePageTable>(codePage);
    return *table;
}

}  // namespace

int CodePageOfCharset(std::uint8_t charset) {
    for (const CharsetCodePage& c : kCodePages)
        if (c.charset == charset) return c.codePage;
    // A character set the platform does not know leaves the font mapper to
    // choose by face alone; what it then reads is not known here either.
    return kSystemAnsiCodePage;
}

NarrowText DecodeNarrow(std::span<const std::uint8_t> bytes, int codePage) { return TableOf(codePage).Decode(bytes); }

std::vector<double> CharacterAdvances(const NarrowText& text, std::span<const double> byteAdvances) {
    std::size_t bytes = 0;
    for (std::uint8_t n : text.bytesPerCharacter) bytes += n;
    if (byteAdvances.size() != bytes) return {};
    std::vector<double> advances;
    advances.reserve(text.bytesPerCharacter.size());
    std::size_t at = 0;
    for (std::uint8_t n : text.bytesPerCharacter) {
        double sum = 0;
        for (std::uint8_t k = 0; k < n; ++k) sum += byteAdvances[at++];
        advances.push_back(sum);
    }
    return advances;
}

FontText DecodeFontText(std::span<const std::uint8_t> bytes, std::span<const double> byteAdvances, std::uint8_t charset,
                        const QString& face) {
    FontText out;
    if (const SymbolFont symbol = SymbolFontOf(face); symbol != SymbolFont::None) {
        out.text = SymbolText(symbol, bytes);
        if (byteAdvances.size() == bytes.size()) out.advances.assign(byteAdvances.begin(), byteAdvances.end());
        return out;
    }
    NarrowText narrow = DecodeNarrow(bytes, CodePageOfCharset(charset));
    out.advances = CharacterAdvances(narrow, byteAdvances);
    out.text = std::move(narrow.text);
    return out;
}

FontText DecodeWideFontText(std::span<const std::uint8_t> units, std::span<const double> advances,
                            const QString& face) {
    FontText out;
    out.text.resize(qsizetype(units.size() / 2));
    char16_t* text = reinterpret_cast<char16_t*>(out.text.data());
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) text[i / 2] = char16_t(units[i] | units[i + 1] << 8);
    if (const SymbolFont symbol = SymbolFontOf(face); symbol != SymbolFont::None)
        out.text = SymbolText(symbol, out.text);
    out.advances.assign(advances.begin(), advances.end());
    return out;
}

FontText TextInFont(const Font& font, std::span<const std::uint8_t> codes, bool wide,
                    std::span<const double> advances) {
    return wide ? DecodeWideFontText(codes, advances, font.face)
                : DecodeFontText(codes, advances, font.charset, font.face);
}

}  // namespace metafile
