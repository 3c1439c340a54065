// Plays Windows metafile records ([MS-WMF] 2.3) onto a Canvas: walks the
// records and hands each to the table of the functions it plays.
#include <algorithm>

#include "formats/metafile/MetafileRender.h"
#include "formats/metafile/WmfRecords.h"

namespace metafile {
namespace {

// Records that are deliberately not played. Any other function without a
// row is a feature not there yet, or not a record of the format.
constexpr char kEscapes[] =
    "escapes carry data for a printer driver and comments, EMF+ records among them; the records around them "
    "draw the picture";
constexpr char kPalettes[] =
    "palettes are not tracked: colours are drawn as given, and bitmaps that index a palette show their indices "
    "as gray levels";
constexpr char kNoEffect[] = "the record is reserved and changes nothing";
constexpr char kFontMapping[] = "fonts are matched by face name, not by the aspect ratio of the device";

const SkippedRecord kSkipped[] = {
    {wmr::kEscape, kEscapes},          {wmr::kSelectPalette, kPalettes},     {wmr::kRealizePalette, kPalettes},
    {wmr::kAnimatePalette, kPalettes}, {wmr::kSetPalEntries, kPalettes},     {wmr::kResizePalette, kPalettes},
    {wmr::kSetRelAbs, kNoEffect},      {wmr::kSetMapperFlags, kFontMapping},
};

}  // namespace

const RecordTable& WindowsRecordTable() {
    static const RecordTable table(
        {wmf::StateRecords(), wmf::ObjectRecords(), wmf::FigureRecords(), wmf::BitmapRecords(), wmf::TextRecords()},
        kSkipped, wmf::kHeaderSize);
    return table;
}

void PlayPlaceable(Canvas& canvas, Bytes bytes, const CheckedMetafile& layout) {
    // The picture's logical space starts out as the bounding box; the
    // metafile's own window records then map theirs onto it.
    DeviceContext& dc = canvas.Dc();
    dc.SetMapMode(mapmode::kAnisotropic);
    const QPointF org(layout.frameLeft, layout.frameTop);
    const QPointF ext(layout.frameRight - layout.frameLeft, layout.frameBottom - layout.frameTop);
    dc.SetWindowOrg(org);
    dc.SetWindowExt(ext);
    dc.SetViewportOrg(org);
    dc.SetViewportExt(ext);

    const RecordTable& table = WindowsRecordTable();
    // Every record: its size in 16-bit words, its function, then its fields.
    ByteReader records(bytes.first(std::min(layout.recordsEnd, bytes.size())));
    records.Seek(layout.recordsBegin);
    if (!records.ok()) return;
    while (records.Remaining() >= wmf::kHeaderSize && !canvas.BudgetSpent()) {
        const std::uint64_t start = records.Position();
        const std::uint64_t size = std::uint64_t(records.ReadU32()) * 2;
        const std::uint16_t function = records.ReadU16();
        if (size < wmf::kHeaderSize || size > records.Size() - start || function == wmr::kEof) break;
        table.Play(canvas, function, records.Span(start, size));
        canvas.CountRecord();
        records.Seek(start + size);
    }
}

}  // namespace metafile
