// Plays enhanced metafile records ([MS-EMF] 2.3) onto a Canvas: walks the
// records and hands each to the table of the types it plays.
#include <algorithm>

#include "formats/metafile/EmfRecords.h"
#include "formats/metafile/MetafileRender.h"

namespace metafile {
namespace {

// Records that are deliberately not played. Any other type without a row
// is a feature not there yet, or not a record of the format.
constexpr char kComments[] =
    "comments carry an application's private data, EMF+ records among them; as with the system's own player, "
    "a dual file shows the EMF records that draw the same picture beside them, and a file of EMF+ records only "
    "shows nothing";
constexpr char kColourManagement[] = "colours are drawn as the records give them, without colour management";
constexpr char kPalettes[] =
    "palettes are not tracked: colours are drawn as given, and bitmaps that index a palette show their indices "
    "as gray levels";
constexpr char kEscapes[] = "escapes carry data for a printer driver, not for a picture";
constexpr char kOpenGl[] = "OpenGL records need an OpenGL context, which a picture does not have";
constexpr char kFontIds[] = "fonts are matched by face name; identifiers of a print spooler's fonts add nothing";

const SkippedRecord kSkipped[] = {
    {emr::kComment, kComments},
    {emr::kSetIcmMode, kColourManagement},
    {emr::kCreateColorSpace, kColourManagement},
    {emr::kCreateColorSpaceW, kColourManagement},
    {emr::kSetColorSpace, kColourManagement},
    {emr::kDeleteColorSpace, kColourManagement},
    {emr::kSetIcmProfileA, kColourManagement},
    {emr::kSetIcmProfileW, kColourManagement},
    {emr::kColorCorrectPalette, kColourManagement},
    {emr::kColorMatchToTargetW, kColourManagement},
    {emr::kSelectPalette, kPalettes},
    {emr::kSetPaletteEntries, kPalettes},
    {emr::kResizePalette, kPalettes},
    {emr::kRealizePalette, kPalettes},
    {emr::kDrawEscape, kEscapes},
    {emr::kExtEscape, kEscapes},
    {emr::kNamedEscape, kEscapes},
    {emr::kGlsRecord, kOpenGl},
    {emr::kGlsBoundedRecord, kOpenGl},
    {emr::kPixelFormat, kOpenGl},
    {emr::kSetMapperFlags, kFontIds},
    {emr::kForceUfiMapping, kFontIds},
    {emr::kSetLinkedUfis, kFontIds},
};

}  // namespace

const RecordTable& EnhancedRecordTable() {
    static const RecordTable table(
        {emf::StateRecords(), emf::ObjectRecords(), emf::FigureRecords(), emf::BitmapRecords(), emf::TextRecords()},
        kSkipped, emf::kHeaderSize);
    return table;
}

void PlayEnhanced(Canvas& canvas, Bytes bytes, const CheckedMetafile& layout) {
    const RecordTable& table = EnhancedRecordTable();
    // Every record: its type, its size in bytes, then its fields.
    ByteReader records(bytes.first(std::min(layout.recordsEnd, bytes.size())));
    records.Seek(layout.recordsBegin);
    if (!records.ok()) return;
    while (records.Remaining() >= emf::kHeaderSize && !canvas.BudgetSpent()) {
        const std::uint64_t start = records.Position();
        const std::uint32_t type = records.ReadU32(), size = records.ReadU32();
        if (size < emf::kHeaderSize || size > records.Size() - start || type == emr::kEof) break;
        table.Play(canvas, type, records.Span(start, size));
        canvas.CountRecord();
        records.Seek(start + size);
    }
}

}  // namespace metafile
