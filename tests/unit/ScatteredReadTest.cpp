// The byte layer's scattered read: a file's bytes from an offset go straight
// into the caller's pieces, in order, and where the file ends first the
// caller learns how many came and nothing past them is touched.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/Files.h"
#include "support/Files.h"
#include "support/TempFolder.h"

namespace {

constexpr std::uint8_t kUntouched = 0xEE;

std::uint8_t ByteAt(std::uint64_t i) { return std::uint8_t((i * 7 + i / 251) % 253); }

}  // namespace

TEST(ScatteredRead, FillsThePiecesInOrderUpToTheEndOfTheFile) {
    constexpr std::uint64_t kFileSize = 5000;
    TempFolder folder;
    std::vector<std::uint8_t> content(kFileSize);
    for (std::uint64_t i = 0; i < kFileSize; ++i) content[i] = ByteAt(i);
    const std::string name = folder.Path("bytes.bin");
    WriteFileBytes(name, content);

    struct Case {
        const char* what;
        std::uint64_t offset;
        std::vector<std::size_t> pieces;  // their sizes
        std::uint64_t expected;           // bytes that come
    };
    const Case cases[] = {
        {"the whole file in one piece", 0, {5000}, 5000},
        {"rows from an offset", 100, {300, 300, 300}, 900},
        {"empty pieces among the others", 10, {0, 5, 0, 0, 7, 0}, 12},
        // More pieces than one system call takes (IOV_MAX is 1024 on Linux).
        {"three thousand one-byte pieces", 1000, std::vector<std::size_t>(3000, 1), 3000},
        {"the file ends inside the second piece", 4990, {4, 20, 4}, 10},
        {"the offset past the end", 6000, {10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileHandle file;
        std::uint64_t size = 0;
        ASSERT_EQ(TryOpenForReading(name, file, size), FileStatus::Ok);
        std::vector<std::vector<std::uint8_t>> buffers;
        std::vector<std::span<std::uint8_t>> pieces;
        for (const std::size_t n : c.pieces) buffers.emplace_back(n, kUntouched);
        for (auto& b : buffers) pieces.emplace_back(b);
        std::uint64_t done = 12345;
        ASSERT_EQ(TryReadAt(file, c.offset, pieces, done), FileStatus::Ok);
        EXPECT_EQ(done, c.expected);
        // Every byte of the pieces, in their order: the file's up to `done`,
        // untouched after.
        std::uint64_t k = 0;
        int wrong = 0;
        for (const auto& b : buffers)
            for (const std::uint8_t byte : b) {
                wrong += byte != (k < c.expected ? ByteAt(c.offset + k) : kUntouched);
                ++k;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ScatteredRead, AHandleTheSystemCannotReadFails) {
    TempFolder folder;
    FileHandle folderHandle(::open(folder.Path().c_str(), O_RDONLY | O_CLOEXEC));  // a folder reads nothing
    ASSERT_GE(folderHandle.get(), 0);
    std::vector<std::uint8_t> buffer(16, kUntouched);
    const std::span<std::uint8_t> piece(buffer);
    std::uint64_t done = 12345;
    EXPECT_EQ(TryReadAt(folderHandle, 0, {&piece, 1}, done), FileStatus::ReadFailed);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(16, kUntouched));
}
