// Opening and saving BMP files through the picture: names, extensions,
// failures that must leave the picture and the files on disk as they were.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/BmpTestSupport.h"
#include "picture/Exceptions.h"
#include "picture/Picture.h"
#include "support/TempFolder.h"

using namespace bmptest;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> SmallBmp() {
    BmpBytes f;
    f.imageSize = 16;  // as the writer puts it, so a save gives back these very bytes
    f.pixels = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    return f.Build();
}

// A picture holding a 2 x 2 bitmap, counting its change notifications.
struct WatchedPicture {
    TPicture picture;
    int changes = 0;
    WatchedPicture(const TempFolder& folder) {
        WriteFileBytes(folder.Path("start.bmp"), SmallBmp());
        picture.LoadFromFile(folder.Path("start.bmp"));
        picture.OnChange = [this](const TRect&) { ++changes; };
    }
};

TEST(BmpLoadFromFile, TheExtensionDecidesBeforeTheFileIsOpened) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    fs::create_directory(folder.Path("pics.d"));
    fs::create_directory(folder.Path("folder.bmp"));
    struct Case {
        std::string name;
        std::string message;
    };
    const std::string none = folder.Path("none");  // names of files that do not exist
    const Case cases[] = {
        {none + ".txt", "Unknown picture file extension (.txt)"},
        {none, "Unknown picture file extension (.)"},
        {none + ".", "Unknown picture file extension (.)"},
        {none + ".tar.GZ", "Unknown picture file extension (.GZ)"},
        {none + ".bmp.txt", "Unknown picture file extension (.txt)"},
        {folder.Path("pics.d/none"), "Unknown picture file extension (.)"},  // a dot in a folder does not count
        {none + ".BMP", "Cannot open file " + none + ".BMP"},
        {none + ".bMp", "Cannot open file " + none + ".bMp"},
        {none + ".JPG", "Cannot open file " + none + ".JPG"},
        {none + ".jpeg", "Cannot open file " + none + ".jpeg"},
        {none + ".Ico", "Cannot open file " + none + ".Ico"},
        {none + ".emf", "Cannot open file " + none + ".emf"},
        {none + ".WMF", "Cannot open file " + none + ".WMF"},
        {folder.Path("folder.bmp"), "Cannot open file " + (folder.Path("folder.bmp"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedPicture w(folder);
        const TGraphic* before = w.picture.Graphic();
        EXPECT_EQ(RefusalMessage<Exception>([&] { w.picture.LoadFromFile(c.name); }), c.message);
        EXPECT_EQ(w.picture.Graphic(), before);
        EXPECT_EQ(w.picture.Width(), 2);
        EXPECT_EQ(w.changes, 0);
    }
}

TEST(BmpLoadFromFile, ExceptionKindsOfEachFailure) {
    TempFolder folder;
    TPicture p;
    EXPECT_THROW(p.LoadFromFile(folder.Path("x.png")), EInvalidGraphic);
    EXPECT_THROW(p.LoadFromFile(folder.Path("x.bmp")), EFOpenError);
    WriteFileBytes(folder.Path("short.bmp"), {'B', 'M', 0});
    EXPECT_THROW(p.LoadFromFile(folder.Path("short.bmp")), EReadError);
    WriteFileBytes(folder.Path("zip.bmp"), {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_THROW(p.LoadFromFile(folder.Path("zip.bmp")), EInvalidGraphic);
    EXPECT_EQ(p.Graphic(), nullptr);
}

TEST(BmpLoadFromFile, ABadFileLeavesThePictureAsItWas) {
    TempFolder folder;
    const std::vector<std::uint8_t> good = SmallBmp();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    std::vector<std::uint8_t> notBm = good;
    notBm[0] = 'X';
    const Case cases[] = {
        {"not BM", notBm, "Bitmap image is not valid"},
        {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 10), "Stream read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatchedPicture w(folder);
        const TGraphic* before = w.picture.Graphic();
        WriteFileBytes(folder.Path("bad.bmp"), c.bytes);
        EXPECT_EQ(RefusalMessage<Exception>([&] { w.picture.LoadFromFile(folder.Path("bad.bmp")); }), c.message);
        EXPECT_EQ(w.picture.Graphic(), before);
        EXPECT_EQ(static_cast<TBitmap*>(w.picture.Graphic())->GetPixel(0, 1), RGBColor(255, 0, 0));
        EXPECT_EQ(w.changes, 0);
    }
}

TEST(BmpLoadFromFile, ALoadReplacesTheGraphicAndNotifiesOnce) {
    TempFolder folder;
    WatchedPicture w(folder);
    WriteFileBytes(folder.Path("PIC.Bmp"), SmallBmp());
    w.picture.LoadFromFile(folder.Path("PIC.Bmp"));
    EXPECT_EQ(w.changes, 1);
    ASSERT_NE(dynamic_cast<TBitmap*>(w.picture.Graphic()), nullptr);

    WriteFileBytes(folder.Path("empty.bmp"), {});
    w.picture.LoadFromFile(folder.Path("empty.bmp"));
    EXPECT_EQ(w.changes, 2);
    EXPECT_EQ(w.picture.Width(), 0);
    EXPECT_EQ(w.picture.Height(), 0);
    EXPECT_NE(dynamic_cast<TBitmap*>(w.picture.Graphic()), nullptr);
}

// Large files are read in place, row by row from the file; small ones whole.
// Both ways must give the same picture or the same message.
TEST(BmpLoadFromFile, LargeFilesGiveWhatTheirBytesGiveInMemory) {
    TempFolder folder;
    std::mt19937 rng(3);
    auto noise = [&](std::size_t n) {
        std::vector<std::uint8_t> v(n);
        for (auto& b : v) b = std::uint8_t(rng());
        return v;
    };
    auto big24 = [&](std::int32_t width, std::int32_t height) {
        BmpBytes f;
        f.width = width;
        f.height = height;
        f.pixels = noise(DibStride(width, 24) * std::size_t(std::abs(height)));
        return f;
    };
    auto big8 = [&](std::uint8_t highestIndex) {
        BmpBytes f;
        f.width = 300;
        f.height = 300;
        f.bitCount = 8;
        for (int i = 0; i <= 200; ++i) f.table.push_back(std::uint32_t(i) * 0x010203u);
        f.pixels = noise(300 * 300);
        for (auto& b : f.pixels) b = std::uint8_t(b % 200);
        f.pixels[12345] = highestIndex;
        return f;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"bottom-up", big24(200, 150).Build()});
    cases.push_back({"top-down", big24(200, -150).Build()});
    {
        auto b = big24(201, 150).Build();  // rows of 603 bytes and 1 of padding
        b.pop_back();
        cases.push_back({"last row's padding missing", b});
        b.pop_back();
        cases.push_back({"last pixel cut", b});
    }
    {
        auto f = big24(200, 150);
        f.fileSize = 200000;
        cases.push_back({"size field beyond the end", f.Build()});
        f.fileSize = -1;
        f.gap = std::vector<std::uint8_t>(70000, 0xEE);  // pixels begin far past the first bytes
        cases.push_back({"a gap longer than the first bytes read", f.Build()});
        f.gap.clear();
        f.colorsUsed = 20000;  // an optional table longer than the first bytes read
        f.table.assign(20000, 0x123456);
        cases.push_back({"a long optional table", f.Build()});
    }
    cases.push_back({"indices inside the table", big8(200).Build()});
    cases.push_back({"an index past the table", big8(201).Build()});
    {
        BmpBytes f;  // RLE8, 400 x 400, every row one absolute run of 200 and a run of 200
        f.width = 400;
        f.height = 400;
        f.bitCount = 8;
        f.compression = 1;
        f.table = {0x000000, 0xFF0000, 0x00FF00};
        for (int y = 0; y < 400; ++y) {
            f.pixels.push_back(0);
            f.pixels.push_back(200);
            for (int x = 0; x < 200; ++x) f.pixels.push_back(std::uint8_t((x + y) % 3));
            f.pixels.insert(f.pixels.end(), {200, 1, 0, 0});
        }
        cases.push_back({"run-length compressed", f.Build()});
    }
    {
        auto b = cases.back().bytes;  // more after its data than the picture holds and a megabyte
        b.resize(b.size() + 1200000, 0x3C);
        cases.push_back({"run-length compressed, too large to keep", b});
    }
    {
        auto b = big24(200, 150).Build();
        b[1] = 'A';
        cases.push_back({"not BM", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.bytes.size(), 64u * 1024);
        const std::string name = folder.Path("large.bmp");
        WriteFileBytes(name, c.bytes);
        std::unique_ptr<TBitmap> inMemory;
        const std::string memoryMessage = RefusalMessage<Exception>([&] { inMemory = Read(c.bytes); });
        TPicture picture;
        const std::string fileMessage = RefusalMessage<Exception>([&] { picture.LoadFromFile(name); });
        EXPECT_EQ(fileMessage, memoryMessage);
        if (!memoryMessage.empty()) continue;
        const auto* fromFile = dynamic_cast<const TBitmap*>(picture.Graphic());
        ASSERT_NE(fromFile, nullptr);
        ASSERT_EQ(fromFile->Width(), inMemory->Width());
        ASSERT_EQ(fromFile->Height(), inMemory->Height());
        EXPECT_EQ(fromFile->Format().topDown, inMemory->Format().topDown);
        EXPECT_EQ(fromFile->Format().colorTable, inMemory->Format().colorTable);
        EXPECT_TRUE(std::ranges::equal(fromFile->OriginalFile(), inMemory->OriginalFile()));
        int wrong = 0;
        for (int y = 0; y < inMemory->Height(); ++y)
            for (int x = 0; x < inMemory->Width(); ++x) wrong += fromFile->GetPixel(x, y) != inMemory->GetPixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

// ---- Run-length files: kept for an exact save while keeping them is cheap ---

namespace {

constexpr TColor kRed = RGBColor(255, 0, 0), kGreen = RGBColor(0, 255, 0), kBlue = RGBColor(0, 0, 255);

// An 8 x 4 RLE8 picture, the table 0 black, 1 red, 2 green, 3 blue; its codes
// at `offset` when that is given, right after the table otherwise.
BmpBytes Rle8x4(long long offset = -1) {
    BmpBytes f;
    f.width = 8;
    f.height = 4;
    f.bitCount = 8;
    f.compression = 1;
    f.colorsUsed = 4;
    f.table = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    f.pixels = {8, 1, 0, 0,                          // bottom row: eight red
                4, 2, 4, 3, 0, 0,                    // four green, four blue
                0, 8, 0, 1, 2, 3, 0, 1, 2, 3, 0, 0,  // eight given one by one
                8, 3, 0, 1};                         // top row: eight blue, end of bitmap
    f.imageSize = std::uint32_t(f.pixels.size());
    f.offset = offset;
    return f;
}

void ExpectRle8x4Pixels(const TBitmap& b) {
    ASSERT_EQ(b.Width(), 8);
    ASSERT_EQ(b.Height(), 4);
    const TColor rows[4][8] = {{kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue, kBlue},
                               {clBlack, kRed, kGreen, kBlue, clBlack, kRed, kGreen, kBlue},
                               {kGreen, kGreen, kGreen, kGreen, kBlue, kBlue, kBlue, kBlue},
                               {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed}};
    int wrong = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) wrong += b.GetPixel(x, y) != rows[y][x];
    EXPECT_EQ(wrong, 0);
}

std::vector<std::uint8_t> Followed(std::vector<std::uint8_t> file, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) file.push_back(std::uint8_t(i * 31 + 7));
    return file;
}

// The largest file a small picture keeps (see the BMP reader).
constexpr std::size_t kSmallKeptFile = std::size_t(1) << 20;

}  // namespace

// A bitmap opened from a run-length file and not changed since saves that
// file byte for byte: its headers, whatever lies between its table and its
// data, and whatever follows its data.
TEST(BmpRunLengthFile, IsSavedByteForByteAsItWasRead) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"nothing around the data", Rle8x4().Build()});
    cases.push_back({"bytes after the data", Followed(Rle8x4().Build(), 3000)});
    {
        BmpBytes f = Rle8x4();
        f.gap.assign(700, 0x5C);
        cases.push_back({"a gap before the data", f.Build()});
    }
    {
        BmpBytes f = Rle8x4();
        f.imageSize = 0;  // the data runs to the end of the file, and so do its codes
        cases.push_back({"no image size, bytes after the end of the bitmap", Followed(f.Build(), 100)});
    }
    const auto upToTheLimit = Rle8x4().Build();
    cases.push_back({"a megabyte in all", Followed(upToTheLimit, kSmallKeptFile - upToTheLimit.size())});
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(folder.Path("in.bmp"), c.bytes);
        TPicture picture;
        picture.LoadFromFile(folder.Path("in.bmp"));
        const auto* b = dynamic_cast<const TBitmap*>(picture.Graphic());
        ASSERT_NE(b, nullptr);
        ExpectRle8x4Pixels(*b);
        picture.SaveToFile(folder.Path("out.bmp"));
        EXPECT_TRUE(ReadFileBytes(folder.Path("out.bmp")) == c.bytes);
        EXPECT_TRUE(Write(*Read(c.bytes)) == c.bytes);  // the same from bytes in memory
    }
}

// A run-length file that keeping would cost more than the picture itself
// (and more than a small picture may keep) is read from its pixel offset,
// only its compressed data, and saved as any other bitmap: a 24-bit file of
// its pixels. The sparse file would make a reader that read and kept it
// whole take 4 GB.
TEST(BmpRunLengthFile, TooLargeToKeepIsReadFromItsPixelOffsetAndSavedAfresh) {
    TempFolder folder;
    const std::string sparse = folder.Path("sparse.bmp");
    {
        constexpr long long kOffset = 0xF0000000;  // 4 GB, the most the 32-bit field can say
        const BmpBytes f = Rle8x4(kOffset);
        BmpBytes head = f;
        head.pixels.clear();
        const std::vector<std::uint8_t> headBytes = head.Build();
        const FileHandle file(::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_GE(file.get(), 0);
        ASSERT_EQ(::pwrite(file.get(), headBytes.data(), headBytes.size(), 0), ssize_t(headBytes.size()));
        ASSERT_EQ(::pwrite(file.get(), f.pixels.data(), f.pixels.size(), kOffset), ssize_t(f.pixels.size()));
    }
    const auto rle = Rle8x4().Build();
    WriteFileBytes(folder.Path("long.bmp"), Followed(rle, kSmallKeptFile - rle.size() + 1));

    for (const std::string& name : {sparse, folder.Path("long.bmp")}) {
        SCOPED_TRACE(name);
        TPicture picture;
        picture.LoadFromFile(name);
        const auto* b = dynamic_cast<const TBitmap*>(picture.Graphic());
        ASSERT_NE(b, nullptr);
        ExpectRle8x4Pixels(*b);
        EXPECT_TRUE(b->OriginalFile().empty());
        picture.SaveToFile(folder.Path("out.bmp"));
        const std::vector<std::uint8_t> saved = ReadFileBytes(folder.Path("out.bmp"));
        EXPECT_EQ(saved.size(), 54u + 24 * 4);  // headers and four rows of 24 bytes
        const auto back = Read(saved);
        EXPECT_EQ(back->BitCount(), 24);
        ExpectRle8x4Pixels(*back);
    }
}

TEST(BmpSaveToFile, NothingEmptyAndABitmapUnderAnyName) {
    TempFolder folder;
    TPicture p;
    p.SaveToFile(folder.Path("nothing.bmp"));
    EXPECT_FALSE(fs::exists(folder.Path("nothing.bmp")));

    p.Bitmap();
    p.SaveToFile(folder.Path("empty.bmp"));
    ASSERT_TRUE(fs::exists(folder.Path("empty.bmp")));
    EXPECT_EQ(fs::file_size(folder.Path("empty.bmp")), 0u);

    WriteFileBytes(folder.Path("in.bmp"), SmallBmp());
    p.LoadFromFile(folder.Path("in.bmp"));
    WriteFileBytes(folder.Path("out.jpg"), std::vector<std::uint8_t>(5000, 7));  // replaced without asking
    p.SaveToFile(folder.Path("out.jpg"));
    EXPECT_EQ(ReadFileBytes(folder.Path("out.jpg")), SmallBmp());
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"empty.bmp", "in.bmp", "out.jpg"}));
}

// Every case ends with the old file as it was and nothing else in its folder.
class BmpFailedSave : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        old_ = std::vector<std::uint8_t>(3000, 0x5A);
        WriteFileBytes(Target(), old_);
        WriteFileBytes(folder_.Path("in.bmp"), SmallBmp());
        picture_.LoadFromFile(folder_.Path("in.bmp"));
        fs::remove(folder_.Path("in.bmp"));
    }
    void ExpectOldFileAlone() {
        EXPECT_EQ(ReadFileBytes(Target()), old_);
        EXPECT_EQ(folder_.Entries(), std::vector<std::string>{"old.bmp"});
    }
    std::string Target() const { return folder_.Path("old.bmp"); }

    TempFolder folder_;
    TPicture picture_;
    std::vector<std::uint8_t> old_;
};

TEST_F(BmpFailedSave, FolderMissing) {
    const std::string name = folder_.Path("no-such-folder/new.bmp");
    ExpectRefusal<EFCreateError>([&] { picture_.SaveToFile(name); }, "Cannot create file " + name);
    ExpectOldFileAlone();
}

TEST_F(BmpFailedSave, TargetIsAFolder) {
    fs::create_directory(folder_.Path("sub.bmp"));
    const std::string name = folder_.Path("sub.bmp");
    ExpectRefusal<EFCreateError>([&] { picture_.SaveToFile(name); }, "Cannot create file " + name);
    EXPECT_TRUE(fs::is_directory(name));
    EXPECT_TRUE(fs::is_empty(name));
    fs::remove(name);
    ExpectOldFileAlone();
}

TEST_F(BmpFailedSave, PlaceWhereNoFileCanBeMade) {
    const std::string name = "/proc/pictoval-test.bmp";
    ExpectRefusal<EFCreateError>([&] { picture_.SaveToFile(name); }, "Cannot create file " + name);
    EXPECT_FALSE(fs::exists(name));
    ExpectOldFileAlone();
}

TEST_F(BmpFailedSave, ReadOnlyFolder) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::permissions(folder_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    ExpectRefusal<EFCreateError>([&] { picture_.SaveToFile(Target()); }, "Cannot create file " + Target());
    fs::permissions(folder_.Path(), fs::perms::owner_all);
    ExpectOldFileAlone();
}

// A file size limit makes writes fall short as a full disk does, even for
// root.
TEST_F(BmpFailedSave, DiskFullHalfway) {
    TBitmap* big = picture_.Bitmap();
    big->SetSize(300, 300);  // 270 KB of pixels
    big->SetPixel(1, 1, clBlack);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string message = RefusalMessage<EWriteError>([&] { picture_.SaveToFile(Target()); });
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(message, "Stream write error");
    ExpectOldFileAlone();
}

// Over its file-size limit a process gets SIGXFSZ, whose default action ends
// it without a word. A save must fail as a short write does instead. Run in
// a child process with that default action, so that a save that lets the
// signal through ends only the child.
TEST_F(BmpFailedSave, OverTheFileSizeLimitWithTheSignalsDefaultAction) {
    TBitmap* big = picture_.Bitmap();
    big->SetSize(300, 300);  // 270 KB of pixels
    big->SetPixel(1, 1, clBlack);
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limited{};
            getrlimit(RLIMIT_FSIZE, &limited);
            limited.rlim_cur = 100000;
            setrlimit(RLIMIT_FSIZE, &limited);
            const std::string message = RefusalMessage<EWriteError>([&] { picture_.SaveToFile(Target()); });
            std::fprintf(stderr, "saving failed with: %s\n", message.c_str());
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "saving failed with: Stream write error");
    ExpectOldFileAlone();
}

}  // namespace
