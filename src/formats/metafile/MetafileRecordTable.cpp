/*
 * Gathers a player's played and skipped record types into one list sorted by low byte, with an
 * index of where each byte's run starts, so that playing a record searches one short run.
 */
#include "formats/metafile/MetafileRecordTable.h"

#include <algorithm>
#include <utility>

namespace metafile {

RecordTable::RecordTable(std::initializer_list<std::span<const RecordRow>> kinds,
                         std::span<const SkippedRecord> skipped, std::size_t headerSize)
    : headerSize_(headerSize) {
    for (std::span<const RecordRow> rows : kinds)
        for (const RecordRow& row : rows) entries_.push_back({row.type, row.minSize, row.play});
    for (const SkippedRecord& s : skipped) entries_.push_back({s.type, 0, nullptr});
    auto key = [](const Entry& e) { return std::pair(e.type & 0xFF, e.type); };
    // Stable, so of entries naming one type the first listed stays first, and that is the one Play
    // uses.
    std::stable_sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
    std::size_t at = 0;
    for (std::uint32_t b = 0; b < 256; ++b) {
        buckets_[b] = std::uint32_t(at);
        while (at < entries_.size() && (entries_[at].type & 0xFF) == b) ++at;
    }
    // The extra bound ends the run of low byte 0xFF.
    buckets_[256] = std::uint32_t(at);
}

void RecordTable::Play(Canvas& canvas, std::uint32_t type, std::span<const std::uint8_t> record) const {
    const std::uint32_t low = type & 0xFF;
    for (std::uint32_t i = buckets_[low]; i < buckets_[low + 1]; ++i) {
        const Entry& e = entries_[i];
        // Types can share a low byte: 0x0313 lands in the run of 0x0213 but must not play as it.
        if (e.type != type) continue;
        if (!e.play || record.size() < e.minSize) return;
        RecordReader in(record);
        in.Seek(headerSize_);
        return e.play(canvas, in);
    }
}

std::vector<std::uint32_t> RecordTable::NamedTypes() const {
    std::vector<std::uint32_t> types;
    for (const Entry& e : entries_) types.push_back(e.type);
    std::sort(types.begin(), types.end());
    return types;
}

}  // namespace metafile
