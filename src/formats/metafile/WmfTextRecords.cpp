// Windows metafile records that draw text ([MS-WMF] 2.3.3).
#include <span>
#include <utility>
#include <vector>

#include "formats/metafile/MetafileCharsets.h"
#include "formats/metafile/WmfRecords.h"

namespace metafile::wmf {
namespace {

// Strings are padded to a whole number of words.
std::uint64_t Padded(std::uint64_t chars) { return (chars + 1) / 2 * 2; }

// The characters 8-bit `codes` stand for in the selected font (in the code
// page of its character set, or a symbol font's), and their advances, given
// one per byte.
void SetText(const Font& font, std::span<const std::uint8_t> codes, std::span<const double> advances, TextRun& run) {
    FontText text = TextInFont(font, codes, false, advances);
    run.text = std::move(text.text);
    run.advances = std::move(text.advances);
}

// The length of the string, the string, then the reference point.
void TextOut(Canvas& c, RecordReader& in) {
    const std::int16_t count = in.ReadI16();
    if (count < 0) return;
    const std::uint64_t chars = std::uint64_t(count);
    if (!in.HasAhead(Padded(chars) + 4)) return;
    TextRun run;
    SetText(c.Dc().state.font, in.ReadSpan(chars), {}, run);
    in.Skip(Padded(chars) - chars);
    run.reference = ReadYX(in);
    c.Text(run);
}

// The reference point, the length of the string, options, the rectangle
// with ETO_OPAQUE or ETO_CLIPPED, the string, then the advances, one per
// byte, if they are there.
void ExtTextOut(Canvas& c, RecordReader& in) {
    TextRun run;
    run.reference = ReadYX(in);
    const std::int16_t count = in.ReadI16();
    run.options = in.ReadU16();
    if (run.options & (eto::kOpaque | eto::kClipped)) {
        if (!in.HasAhead(8)) return;
        run.rect = ReadLeftTopRightBottom(in);
    }
    if (count < 0 || !in.HasAhead(std::uint64_t(count))) return;
    const std::uint64_t chars = std::uint64_t(count);
    const std::span<const std::uint8_t> codes = in.ReadSpan(chars);
    in.Skip(Padded(chars) - chars);
    std::vector<double> advances;
    if (in.ok() && in.HasAhead(chars, 2))
        for (std::uint64_t i = 0; i < chars; ++i) advances.push_back(in.ReadI16());
    SetText(c.Dc().state.font, codes, advances, run);
    c.Text(run);
}

const RecordRow kRows[] = {
    {wmr::kTextOut, ParamWords(1), TextOut},
    {wmr::kExtTextOut, ParamWords(4), ExtTextOut},
};

}  // namespace

std::span<const RecordRow> TextRecords() { return kRows; }

}  // namespace metafile::wmf
