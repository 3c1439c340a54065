// Enhanced metafile records that draw text ([MS-EMF] 2.3.5).
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "formats/metafile/EmfRecords.h"
#include "formats/metafile/MetafileCharsets.h"

namespace metafile::emf {
namespace {

// Longest text one record may draw; longer runs are cut.
constexpr std::uint32_t kMaxTextChars = 16384;
// The fields of an EMRTEXT up to its options, and all of them.
constexpr std::uint64_t kEmrTextHead = 20, kEmrTextSize = 40;

constexpr bool kWide = true, kNarrow = false;  // UTF-16 or 8-bit characters

// The characters `codes` stand for in the selected font, and their
// advances.
void SetText(const Font& font, std::span<const std::uint8_t> codes, bool wide, std::span<const double> advances,
             TextRun& run) {
    FontText text = TextInFont(font, codes, wide, advances);
    run.text = std::move(text.text);
    run.advances = std::move(text.advances);
}

// EMRTEXT at the cursor ([MS-EMF] 2.2.5): reference point, character
// count, offset of the string, options, the rectangle unless ETO_NO_RECT,
// and the offset of the advances, one per character (per byte of 8-bit
// text). The offsets count from the record's start. False when the text is
// not all there.
bool ReadEmrText(const Font& font, RecordReader& in, bool wide, TextRun& run) {
    if (!in.HasAhead(kEmrTextHead)) return false;
    run.reference = ReadPointL(in);
    std::uint32_t chars = in.ReadU32();
    const std::uint32_t offString = in.ReadU32();
    run.options = in.ReadU32();
    if (!(run.options & eto::kNoRect)) {
        if (!in.HasAhead(16)) return false;
        run.rect = ReadRectL(in);
    }
    const std::uint32_t offDx = in.HasAhead(4) ? in.ReadU32() : 0;
    ByteReader record(in.Bytes());
    if (!record.HasItems(offString, chars, wide ? 2 : 1)) return false;
    chars = std::min(chars, kMaxTextChars);
    const std::span<const std::uint8_t> codes = record.Span(offString, std::uint64_t(chars) * (wide ? 2 : 1));
    // With ETO_PDY each advance is followed by a vertical one, not used.
    const bool pdy = run.options & eto::kPdy;
    std::vector<double> advances;
    if (offDx != 0 && record.HasItems(offDx, chars, pdy ? 8 : 4)) {
        record.Seek(offDx);
        for (std::uint32_t i = 0; i < chars; ++i) {
            advances.push_back(record.ReadI32());
            if (pdy) record.Skip(4);
        }
    }
    SetText(font, codes, wide, advances, run);
    return true;
}

// ExtTextOutA and ExtTextOutW: bounds, graphics mode, scales, then an
// EMRTEXT.
template <bool wide>
void ExtTextOut(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    in.Skip(12);  // graphics mode, x and y scales
    TextRun run;
    if (ReadEmrText(c.Dc().state.font, in, wide, run)) c.Text(run);
}

// PolyTextOutA and PolyTextOutW: the same, then a count of EMRTEXTs.
template <bool wide>
void PolyTextOut(Canvas& c, RecordReader& in) {
    in.Skip(16);  // bounds
    in.Skip(12);  // graphics mode, x and y scales
    const std::uint32_t strings = in.ReadU32();
    for (std::uint32_t i = 0; i < strings && in.HasAhead(kEmrTextSize) && !c.BudgetSpent(); ++i) {
        const std::uint64_t next = in.Position() + kEmrTextSize;
        TextRun run;
        if (!ReadEmrText(c.Dc().state.font, in, wide, run)) return;
        c.Text(run);
        in.Seek(next);
    }
}

// SmallTextOut: reference point, character count, options, graphics mode,
// scales, the rectangle unless ETO_NO_RECT, then the characters, 8-bit with
// ETO_SMALL_CHARS.
void SmallTextOut(Canvas& c, RecordReader& in) {
    TextRun run;
    run.reference = ReadPointL(in);
    std::uint32_t chars = in.ReadU32();
    run.options = in.ReadU32();
    in.Skip(12);  // graphics mode, x and y scales
    if (!(run.options & eto::kNoRect)) {
        if (!in.HasAhead(16)) return;
        run.rect = ReadRectL(in);
    }
    const bool wide = !(run.options & eto::kSmallChars);
    if (!in.HasAhead(chars, wide ? 2 : 1)) return;
    chars = std::min(chars, kMaxTextChars);
    SetText(c.Dc().state.font, in.ReadSpan(std::uint64_t(chars) * (wide ? 2 : 1)), wide, {}, run);
    c.Text(run);
}

const RecordRow kRows[] = {
    {emr::kExtTextOutA, 56, ExtTextOut<kNarrow>},   {emr::kExtTextOutW, 56, ExtTextOut<kWide>},
    {emr::kPolyTextOutA, 40, PolyTextOut<kNarrow>}, {emr::kPolyTextOutW, 40, PolyTextOut<kWide>},
    {emr::kSmallTextOut, 36, SmallTextOut},
};

}  // namespace

std::span<const RecordRow> TextRecords() { return kRows; }

}  // namespace metafile::emf
