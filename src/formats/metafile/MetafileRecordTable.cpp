#include "formats/metafile/MetafileRecordTable.h"

#include <algorithm>

namespace metafile {

RecordTable::RecordTable(std::initializer_list<std::span<const RecordRow>> kinds,
                         std::span<const SkippedRecord> skipped, std::size_t headerSize)
    : headerSize_(headerSize) {
    for (std::span<const RecordRow> rows : kinds)
        for (const RecordRow& row : rows) entries_.push_back({row.type, row.minSize, row.play});
    for (const SkippedRecord& s : skipped) entries_.push_back({s.type, 0, nullptr});
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.type < b.type; });
}

void RecordTable::Play(Canvas& canvas, std::uint32_t type, std::span<const std::uint8_t> record) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), type,
                                     [](const Entry& e, std::uint32_t t) { return e.type < t; });
    if (at == entries_.end() || at->type != type || !at->play || record.size() < at->minSize) return;
    RecordReader in(record, type);
    in.Seek(headerSize_);
    at->play(canvas, in);
}

std::vector<std::uint32_t> RecordTable::NamedTypes() const {
    std::vector<std::uint32_t> types;
    for (const Entry& e : entries_) types.push_back(e.type);
    return types;
}

}  // namespace metafile
