// The command line: a file named on it opens in the window as "開啟" opens it
// with the "All files" entry; help, version and a command line that cannot be
// followed end the program at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <optional>

#include "support/gui/HandlerTestSupport.h"
#include "app/CommandLine.h"
#include "formats/jpeg/Jpeg.h"

namespace {

using namespace handlertest;

// Runs from the given folder while it lives.
class CurrentFolder {
public:
    explicit CurrentFolder(const QString& path) : before_(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(before_); }

private:
    QString before_;
};

bool HoldsBitmap(const TGraphic* g) { return dynamic_cast<const TBitmap*>(g); }
bool HoldsJpeg(const TGraphic* g) { return dynamic_cast<const TJPEGImage*>(g); }
bool HoldsNothing(const TGraphic* g) { return g == nullptr; }

TEST(CommandLine, FileOpensOnceTheWindowIsShownOtherwiseTheProgramEndsAtOnce) {
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string folder = dir.Path();
    const Pixels sample =
        MakePixels(7, 5, [](int x, int y) { return RGBColor(std::uint8_t(9 * x), std::uint8_t(y), 3); });
    WriteFileBytes(folder + "/sample.bmp", Bmp24(sample));
    WriteFileBytes(folder + "/photo.jpg", ReadFileBytes(TestDataPath("jpeg/hopper.jpg")));
    WriteFileBytes(folder + "/notes.txt", {'h', 'i'});
    const CurrentFolder current(QString::fromStdString(folder));

    const std::string usage = "Usage: pictoval [options] [file]";
    const struct {
        const char* what;
        QStringList arguments;
        // Ending at once:
        std::optional<int> exitStatus;
        std::string output, errorStart;
        // Starting the window:
        std::vector<SeenDialog> boxes;
        std::string width, height;
        bool (*holds)(const TGraphic*);
    } cases[] = {
        {"a BMP file, named from the current folder", {"sample.bmp"}, {}, "", "", {}, "X=7", "Y=5", HoldsBitmap},
        {"a JPEG file, by its full path",
         {QString::fromStdString(folder + "/photo.jpg")},
         {},
         "",
         "",
         {},
         "X=128",
         "Y=128",
         HoldsJpeg},
        {"an unknown extension",
         {"notes.txt"},
         {},
         "",
         "",
         {ErrorBox("Unknown picture file extension (.txt)")},
         "",
         "",
         HoldsNothing},
        {"a missing file",
         {"missing.bmp"},
         {},
         "",
         "",
         {ErrorBox("Cannot open file " + folder + "/missing.bmp.")},
         "",
         "",
         HoldsNothing},
        {"no file", {}, {}, "", "", {}, "", "", HoldsNothing},
        {"--version", {"--version"}, 0, "pictoval " PICTOVAL_VERSION "\n", "", {}, "", "", nullptr},
        {"--help", {"--help"}, 0, usage, "", {}, "", "", nullptr},
        {"an unknown option",
         {"--bogus", "sample.bmp"},
         2,
         "",
         "pictoval: Unknown option 'bogus'.\n" + usage,
         {},
         "",
         "",
         nullptr},
        {"two files",
         {"sample.bmp", "photo.jpg"},
         2,
         "",
         "pictoval: only one file can be opened at a time.\n" + usage,
         {},
         "",
         "",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandLineRequest request = ReadCommandLine(QStringList{"/usr/bin/pictoval"} + c.arguments);
        EXPECT_EQ(request.exitStatus, c.exitStatus);
        if (c.exitStatus) {
            // The texts begin with what matters; the usage goes on with the
            // options.
            EXPECT_EQ(request.standardOutput.substr(0, c.output.size()), c.output);
            EXPECT_EQ(request.standardError.substr(0, c.errorStart.size()), c.errorStart);
            EXPECT_EQ(request.standardOutput.empty(), c.output.empty());
            EXPECT_EQ(request.standardError.empty(), c.errorStart.empty());
            continue;
        }
        // As the program starts: the form is made, the opening waits for the
        // window to be shown and the message loop to run.
        auto form = std::make_unique<TForm1>(nullptr);
        form->AfterConstruction();
        ModalWatcher watcher;
        std::vector<bool> shownAtBox;
        watcher.onDialog = [&](QWidget*, const SeenDialog&) { shownAtBox.push_back(form->Showing()); };
        if (request.fileName) OpenWhenShown(*form, *request.fileName);
        QApplication::sendPostedEvents();
        EXPECT_TRUE(watcher.Seen().empty());
        form->Show();
        if (request.fileName)
            (void)QTest::qWaitFor([&] { return !watcher.Seen().empty() || !Panel(*form, 0).empty(); }, 2000);
        QTest::qWait(20);
        EXPECT_EQ(watcher.Seen(), c.boxes);
        EXPECT_EQ(shownAtBox, std::vector<bool>(c.boxes.size(), true));
        EXPECT_TRUE(c.holds(form->Image1->Picture()->Graphic()));
        EXPECT_EQ(Panel(*form, 0), c.width);
        EXPECT_EQ(Panel(*form, 1), c.height);
    }
}

// The program itself: what it prints and its exit status when it ends at
// once. It reads its command line before it needs a display.
TEST(CommandLine, ProgramPrintsAndEndsWithItsStatus) {
    const struct {
        QStringList arguments;
        int exitStatus;
        std::string output, errorStart;
    } cases[] = {
        {{"--version"}, 0, "pictoval " PICTOVAL_VERSION "\n", ""},
        {{"-x"}, 2, "", "pictoval: Unknown option 'x'.\nUsage: pictoval [options] [file]"},
        {{"a.bmp", "b.bmp"}, 2, "", "pictoval: only one file can be opened at a time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(environment);
        program.start(PICTOVAL_PROGRAM, c.arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitStatus);
        EXPECT_EQ(program.readAllStandardOutput().toStdString(), c.output);
        EXPECT_EQ(program.readAllStandardError().toStdString().substr(0, c.errorStart.size()), c.errorStart);
    }
}

}  // namespace
