// The bounded reader every decoder reads files through: nothing past the
// bytes, and each of its two failure policies; and the writer that builds
// what a reader reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "io/ByteReader.h"
#include "io/ByteWriter.h"

namespace {

// Each byte is its offset plus one, so an expected value shows which bytes were read and in what
// order: U16(0) takes 01 02 and gives 0x0201 little-endian.
const std::vector<std::uint8_t> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

// A type the reader cannot know, so catching it proves the error came from the handler passed in
// and not from the reader.
struct ReadPastTheEnd : std::runtime_error {
    ReadPastTheEnd() : std::runtime_error("past the end") {}
};
[[noreturn]] void Throw() { throw ReadPastTheEnd(); }

TEST(ByteReader, ReadsLittleAndBigEndianAtOffsetsAndAtTheCursor) {
    ByteReader in(kBytes);
    EXPECT_EQ(in.U16(0), 0x0201u);
    EXPECT_EQ(in.U32(2), 0x06050403u);
    EXPECT_EQ(in.U16BE(0), 0x0102u);
    EXPECT_EQ(in.U32BE(2), 0x03040506u);
    EXPECT_EQ(in.I16(4), std::int16_t(0x0605));
    // The reads at an offset above left the cursor at 0, so this starts with the first byte; 2 + 4
    // bytes then use up all six.
    EXPECT_EQ(in.ReadU16(), 0x0201u);
    EXPECT_EQ(in.ReadU32(), 0x06050403u);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_TRUE(in.ok());
}

TEST(ByteReader, WithoutAHandlerAReadThatDoesNotFitGivesZeroAndStaysFailed) {
    struct Case {
        const char* what;
        std::uint32_t (*read)(ByteReader&);
    };
    // The two huge values catch bounds checks made by adding. An offset of 2^64 - 2 plus 4 bytes
    // wraps to 2, and a span of 2^64 - 1 from offset 2 wraps to 1; both sums would seem to fit in
    // six bytes.
    const Case cases[] = {
        {"U32 at the last 3 bytes", [](ByteReader& r) { return r.U32(3); }},
        {"U16 past the end", [](ByteReader& r) { return std::uint32_t(r.U16(6)); }},
        {"an offset near 2^64", [](ByteReader& r) { return r.U32(~std::uint64_t(0) - 1); }},
        {"a span that would wrap", [](ByteReader& r) { return std::uint32_t(r.Span(2, ~std::uint64_t(0)).size()); }},
        {"the cursor past the end",
         [](ByteReader& r) {
             r.Skip(5);
             return std::uint32_t(r.ReadU16());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new reader for each case, because a failure sticks and would carry over to the next.
        ByteReader in(kBytes);
        EXPECT_EQ(c.read(in), 0u);
        EXPECT_FALSE(in.ok());
        EXPECT_EQ(in.U8(0), 1u);  // later reads that fit still read
        EXPECT_FALSE(in.ok());
    }
    ByteReader cursor(kBytes);
    cursor.Skip(5);
    cursor.ReadU16();
    EXPECT_EQ(cursor.Position(), 5u);  // a failed read leaves the cursor
}

TEST(ByteReader, TheCursorReadsFloatsAndTellsWhatLiesAhead) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x20, 0xC1, 0x07};  // 1.5f, -10.0f
    ByteReader in(bytes);
    // Nine bytes lie ahead: 2 * 4 = 8 fit, 2 * 5 = 10 do not. In the third check 2^62 * 8 is 2^65,
    // which would wrap to 0 in 64 bits and pass.
    EXPECT_TRUE(in.HasAhead(2, 4));
    EXPECT_FALSE(in.HasAhead(2, 5));
    EXPECT_FALSE(in.HasAhead(std::uint64_t(1) << 62, 8));  // no product to wrap
    EXPECT_EQ(in.ReadF32(), 1.5f);
    EXPECT_EQ(in.ReadF32(), -10.0f);
    EXPECT_TRUE(in.HasAhead(1));
    EXPECT_FALSE(in.HasAhead(1, 2));
    EXPECT_EQ(in.ReadF32(), 0.0f);  // one byte left
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.Position(), 8u);
}

TEST(ByteReader, AHandlerRaisesTheCallersOwnError) {
    ByteReader in(kBytes, &Throw);
    EXPECT_EQ(in.U32(2), 0x06050403u);
    EXPECT_THROW(in.U32(3), ReadPastTheEnd);
    EXPECT_THROW(in.Seek(7), ReadPastTheEnd);
    // Two items of 2 bytes from offset 2 end exactly at 6, the size. The question that follows is
    // answered with false although a handler is set: asking does not raise the error, reading
    // does.
    EXPECT_TRUE(in.HasItems(2, 2, 2));
    EXPECT_FALSE(in.HasItems(2, std::uint64_t(1) << 63, 4));  // no product to wrap
}

TEST(ByteWriter, WritesLittleEndianFieldsInOrderAsTheReaderReadsThem) {
    ByteWriter w;
    w.U8('B').U16(0x0201).U32(0x06050403).I32(-2).Fill(2, 0xAA).Raw(std::vector<std::uint8_t>{7, 8});
    EXPECT_EQ(w.Get(), (std::vector<std::uint8_t>{'B', 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFE, 0xFF, 0xFF, 0xFF, 0xAA,
                                                  0xAA, 7, 8}));
    // Reads back the first 11 bytes, 1 + 2 + 4 + 4; the filled and raw bytes are left unread.
    ByteReader in(w.Get());
    EXPECT_EQ(in.ReadU8(), 'B');
    EXPECT_EQ(in.ReadU16(), 0x0201u);
    EXPECT_EQ(in.ReadU32(), 0x06050403u);
    EXPECT_EQ(in.ReadI32(), -2);
}

}  // namespace
