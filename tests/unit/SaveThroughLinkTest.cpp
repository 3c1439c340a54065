// Saving under the name of a symbolic link: the link stays, and the file it
// points to (through any chain of links) gets the picture, written beside
// that file and renamed over it as every save is. Where the links lead to no
// place a file can be written, the save fails and every link and file stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/BmpTestSupport.h"
#include "picture/Exceptions.h"
#include "picture/Picture.h"
#include "support/TempFolder.h"

using namespace bmptest;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Two folders of the test's own: the links are made in links/, the pictures
// they point to live in pictures/.
class SaveThroughLink : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.Path().empty());
        fs::create_directory(Links());
        fs::create_directory(Pictures());
        BmpBytes f;
        f.width = 3;
        f.height = 2;
        f.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0};
        f.imageSize = std::uint32_t(f.pixels.size());
        WriteFileBytes(root_.Path("in.bmp"), f.Build());
        picture_.LoadFromFile(root_.Path("in.bmp"));
        // What a save under a plain name writes: what the file behind a link
        // must hold afterwards.
        picture_.SaveToFile(root_.Path("plain.bmp"));
        saved_ = ReadFileBytes(root_.Path("plain.bmp"));
        ASSERT_FALSE(saved_.empty());
    }

    std::string Links() const { return root_.Path("links"); }
    std::string Pictures() const { return root_.Path("pictures"); }
    static void Link(const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
    }
    // The names in a folder, what each link says and each file's bytes.
    static std::vector<std::string> Listing(const std::string& folder) {
        std::vector<std::string> listing;
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string line = entry.path().filename().string();
            if (entry.is_symlink())
                line += " -> " + fs::read_symlink(entry.path()).string();
            else if (entry.is_regular_file())
                line += " (" + std::to_string(fs::file_size(entry.path())) + " bytes)";
            listing.push_back(line);
        }
        std::sort(listing.begin(), listing.end());
        return listing;
    }

    TempFolder root_;
    TPicture picture_;
    Bytes saved_;
};

TEST_F(SaveThroughLink, TheLinkStaysAndTheFileBehindItTakesThePicture) {
    const Bytes old(700, 0x5A);
    const std::string oldSize = " (700 bytes)";
    const std::string newSize = " (" + std::to_string(saved_.size()) + " bytes)";
    const struct {
        const char* what;
        std::function<void()> make;
        const char* saveAs;                        // in links/
        const char* written;                       // in pictures/
        std::vector<std::string> links, pictures;  // afterwards
    } cases[] = {
        {"a relative link to a picture",
         [&] {
             WriteFileBytes(Pictures() + "/pic.bmp", old);
             Link("../pictures/pic.bmp", Links() + "/pic.bmp");
         },
         "pic.bmp",
         "pic.bmp",
         {"pic.bmp -> ../pictures/pic.bmp"},
         {"pic.bmp" + newSize}},
        {"a link by its full path",
         [&] {
             WriteFileBytes(Pictures() + "/pic.bmp", old);
             Link(Pictures() + "/pic.bmp", Links() + "/pic.bmp");
         },
         "pic.bmp",
         "pic.bmp",
         {"pic.bmp -> " + Pictures() + "/pic.bmp"},
         {"pic.bmp" + newSize}},
        {"a chain of links, each counted from its own folder",
         [&] {
             WriteFileBytes(Pictures() + "/pic.bmp", old);
             Link("pic.bmp", Pictures() + "/last.bmp");
             Link("../pictures/last.bmp", Links() + "/middle.bmp");
             Link("middle.bmp", Links() + "/first.bmp");
         },
         "first.bmp",
         "pic.bmp",
         {"first.bmp -> middle.bmp", "middle.bmp -> ../pictures/last.bmp"},
         {"last.bmp -> pic.bmp", "pic.bmp" + newSize}},
        {"a link to a file that does not exist yet",
         [&] { Link("../pictures/new.bmp", Links() + "/new.bmp"); },
         "new.bmp",
         "new.bmp",
         {"new.bmp -> ../pictures/new.bmp"},
         {"new.bmp" + newSize}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& folder : {Links(), Pictures()})
            for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        c.make();
        const std::string written = Pictures() + "/" + c.written;
        const bool existed = fs::exists(written);
        if (existed) fs::permissions(written, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

        picture_.SaveToFile(Links() + "/" + c.saveAs);

        EXPECT_EQ(ReadFileBytes(written), saved_);
        // No temporary file is left in either folder.
        EXPECT_EQ(Listing(Links()), c.links);
        EXPECT_EQ(Listing(Pictures()), c.pictures);
        if (existed) {
            EXPECT_EQ(fs::status(written).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        }
    }
}

TEST_F(SaveThroughLink, LinksThatLeadNowhereWritableFailAndChangeNothing) {
    const struct {
        const char* what;
        std::function<void()> make;
        const char* saveAs;
    } cases[] = {
        {"a loop of links",
         [&] {
             Link("b.bmp", Links() + "/a.bmp");
             Link("a.bmp", Links() + "/b.bmp");
         },
         "a.bmp"},
        {"a link to itself", [&] { Link("self.bmp", Links() + "/self.bmp"); }, "self.bmp"},
        {"a link into a folder where no file can be made",
         [&] { Link("/proc/pictoval-test.bmp", Links() + "/proc.bmp"); }, "proc.bmp"},
        {"a link into a folder that does not exist", [&] { Link("../missing/pic.bmp", Links() + "/pic.bmp"); },
         "pic.bmp"},
        {"a link to a folder", [&] { Link("../pictures", Links() + "/folder.bmp"); }, "folder.bmp"},
        {"a link to a pipe",
         [&] {
             ASSERT_EQ(::mkfifo((Pictures() + "/pipe").c_str(), 0600), 0);
             Link("../pictures/pipe", Links() + "/pipe.bmp");
         },
         "pipe.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& folder : {Links(), Pictures()})
            for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
        c.make();
        const auto links = Listing(Links()), pictures = Listing(Pictures());
        const std::string name = Links() + "/" + c.saveAs;
        ExpectRefusal<EFCreateError>([&] { picture_.SaveToFile(name); }, "Cannot create file " + name);
        EXPECT_EQ(Listing(Links()), links);
        EXPECT_EQ(Listing(Pictures()), pictures);
        EXPECT_FALSE(fs::exists("/proc/pictoval-test.bmp"));
    }
}

// A link into a folder closed to us: the file it points to may be writable,
// but no temporary file can be made beside it, and the save replaces only
// through one.
TEST_F(SaveThroughLink, LinkIntoAReadOnlyFolderFailsAndKeepsTheFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    const Bytes old(700, 0x5A);
    WriteFileBytes(Pictures() + "/pic.bmp", old);
    Link("../pictures/pic.bmp", Links() + "/pic.bmp");
    fs::permissions(Pictures(), fs::perms::owner_read | fs::perms::owner_exec);
    const std::string name = Links() + "/pic.bmp";
    ExpectRefusal<EFCreateError>([&] { picture_.SaveToFile(name); }, "Cannot create file " + name);
    fs::permissions(Pictures(), fs::perms::owner_all);
    EXPECT_EQ(ReadFileBytes(Pictures() + "/pic.bmp"), old);
    EXPECT_EQ(Listing(Links()), std::vector<std::string>{"pic.bmp -> ../pictures/pic.bmp"});
    EXPECT_EQ(Listing(Pictures()), std::vector<std::string>{"pic.bmp (700 bytes)"});
}

}  // namespace
