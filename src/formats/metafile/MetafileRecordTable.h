#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "io/ByteReader.h"

// How the two metafile players dispatch their records: each has one table
// of the record types it plays, made of rows by kind (Emf*Records.cpp,
// Wmf*Records.cpp), and a list of the types it skips on purpose.
namespace metafile {

class Canvas;

// A cursor over one whole record, header included, so that offsets the
// record carries count from its start.
using RecordReader = ByteReader;

// Plays one record: reads its fields in order from the cursor, which stands
// on the first field after the record's own header, and calls the canvas.
// Every field inside the row's minimum size is there; whatever lies beyond
// it the handler checks before it reads or counts on it.
using RecordHandler = void (*)(Canvas& canvas, RecordReader& in);

struct RecordRow {
    std::uint32_t type;     // emr::* or wmr::*
    std::uint32_t minSize;  // bytes, the record's header included; shorter ones are skipped
    RecordHandler play;
};

// A record type that is deliberately not played, and why.
struct SkippedRecord {
    std::uint32_t type;
    const char* reason;
};

class RecordTable {
public:
    // `headerSize`: the bytes of a record before its first field.
    RecordTable(std::initializer_list<std::span<const RecordRow>> kinds, std::span<const SkippedRecord> skipped,
                std::size_t headerSize);

    // Plays `record` (all of it, header included) when its type has a row
    // and it is at least that row's minimum size. Types that are skipped or
    // unknown play nothing.
    void Play(Canvas& canvas, std::uint32_t type, std::span<const std::uint8_t> record) const;

    // Every type named, by the rows and by the skipped list, in order; a
    // type named twice stands twice.
    std::vector<std::uint32_t> NamedTypes() const;

private:
    struct Entry {
        std::uint32_t type;
        std::uint32_t minSize;
        RecordHandler play;  // null: skipped on purpose
    };
    // By the low byte of the type, which tells the records of either format
    // apart but for the stray few: the entries of low byte b are
    // [buckets_[b], buckets_[b + 1]).
    std::vector<Entry> entries_;
    std::array<std::uint32_t, 257> buckets_{};
    std::size_t headerSize_;
};

// The tables of the two players (EmfPlayer.cpp, WmfPlayer.cpp).
const RecordTable& EnhancedRecordTable();
const RecordTable& WindowsRecordTable();

}  // namespace metafile
