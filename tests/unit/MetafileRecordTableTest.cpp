// The players' record tables: each type has one row, and the dispatch skips
// a record too short for the fields its row reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <QImage>

#include "formats/metafile/MetafileRecordTable.h"
#include "support/MetafileFiles.h"

using namespace metafile_tests;

namespace {

struct Table {
    std::string what;
    const metafile::RecordTable& (*table)();
    friend void PrintTo(const Table& t, std::ostream* os) { *os << t.what; }
};

}  // namespace

class MetafileRecordTable : public testing::TestWithParam<Table> {};

// A type named twice would leave one of its handlers, or its reason for
// being skipped, never used.
TEST_P(MetafileRecordTable, NamesEachTypeOnce) {
    const std::vector<std::uint32_t> types = GetParam().table().NamedTypes();
    EXPECT_GT(types.size(), 40u);
    const auto twice = std::adjacent_find(types.begin(), types.end());
    EXPECT_EQ(twice, types.end()) << "type " << (twice == types.end() ? 0 : *twice) << " is named twice";
}

INSTANTIATE_TEST_SUITE_P(Metafile, MetafileRecordTable,
                         testing::Values(Table{"enhanced", &metafile::EnhancedRecordTable},
                                         Table{"Windows", &metafile::WindowsRecordTable}),
                         NameByWhat());

namespace {

// A red brush whose record lacks its last field is skipped whole: it takes
// no slot, and selecting that slot selects nothing.
struct ShortRecord {
    std::string what;
    Bytes file;
    std::uint32_t fill;  // of a rectangle drawn with the brush of the short record's slot
    friend void PrintTo(const ShortRecord& r, std::ostream* os) { *os << r.what; }
};

std::vector<ShortRecord> ShortRecords() {
    const Bytes redBrushWithoutHatch = EmfRecord(kCreateBrushIndirect, {1, 0, 0x0000FF});  // ihBrush, style, colour
    const Bytes wmfRedWithoutHatch = WmfRecord(0x02FC, {0, 0x00FF, 0x0000});               // style, colour
    const Bytes wmfBlue = WmfRecord(0x02FC, {0, 0x0000, 0x00FF, 0});
    return {
        // Slot 1 stays empty: the default white brush fills.
        {"enhanced", MakeEmf({redBrushWithoutHatch, Select(1), Rect(0, 0, 96, 96)}), kWhite},
        // Windows metafiles number objects in the order they are made: the
        // blue brush takes the first slot.
        {"Windows", MakeWmf({wmfRedWithoutHatch, wmfBlue, WmfRecord(0x012D, {0}), WmfRecord(0x041B, {96, 96, 0, 0})}),
         kBlue},
    };
}

}  // namespace

class MetafileShortRecord : public MetafileDrawingTest<ShortRecord> {};

TEST_P(MetafileShortRecord, IsSkippedWhole) {
    EXPECT_EQ(Pixel(PaintAll(*Load(GetParam().file)), 48, 48), GetParam().fill);
}

INSTANTIATE_TEST_SUITE_P(Metafile, MetafileShortRecord, testing::ValuesIn(ShortRecords()), NameByWhat());
