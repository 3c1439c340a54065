// The command line: a file named on it opens in the window, a JPEG file
// decoded into a bitmap as "開啟" does with the "JPG(*.jpg)" entry, any other
// as with the "All files" entry; help, version and a command line that cannot
// be followed end the program at once, and so does a missing display.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <optional>

#include <jerror.h>

#include "support/JpegTestSupport.h"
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
bool HoldsNothing(const TGraphic* g) { return g == nullptr; }

TEST(CommandLine, FileOpensOnceTheWindowIsShownOtherwiseTheProgramEndsAtOnce) {
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string folder = dir.Path();
    const Pixels sample =
        MakePixels(7, 5, [](int x, int y) { return RGBColor(std::uint8_t(9 * x), std::uint8_t(y), 3); });
    WriteFileBytes(folder + "/sample.bmp", Bmp24(sample));
    const auto jpeg = ReadFileBytes(TestDataPath("jpeg/hopper.jpg"));
    for (const char* name : {"photo.jpg", "photo.JFIF", "photo.jpe", "photo.jpeg", "jpeg-inside.bmp", "jpeg-inside"})
        WriteFileBytes(folder + "/" + name, jpeg);
    WriteFileBytes(folder + "/sample.jpg", Bmp24(sample));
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
         HoldsBitmap},
        {"a JPEG file named .JFIF", {"photo.JFIF"}, {}, "", "", {}, "X=128", "Y=128", HoldsBitmap},
        {"a JPEG file named .jpe", {"photo.jpe"}, {}, "", "", {}, "X=128", "Y=128", HoldsBitmap},
        {"a JPEG file named .jpeg", {"photo.jpeg"}, {}, "", "", {}, "X=128", "Y=128", HoldsBitmap},
        {"a JPEG file named .bmp, known by its content",
         {"jpeg-inside.bmp"},
         {},
         "",
         "",
         {},
         "X=128",
         "Y=128",
         HoldsBitmap},
        {"a JPEG file without an extension", {"jpeg-inside"}, {}, "", "", {}, "X=128", "Y=128", HoldsBitmap},
        {"a BMP file named .jpg is decoded as JPEG and refused",
         {"sample.jpg"},
         {},
         "",
         "",
         {ErrorBox("JPEG error #" + std::to_string(JERR_NO_SOI) + ".")},
         "",
         "",
         HoldsNothing},
        {"a missing JPEG file",
         {"missing.jpg"},
         {},
         "",
         "",
         {ErrorBox("Cannot open file " + folder + "/missing.jpg.")},
         "",
         "",
         HoldsNothing},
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

// A JPEG file from the command line is a bitmap like any other: the pointer
// reads its pixels, a press draws, and gray, high-pass and clear work on it.
TEST(CommandLine, JpegFileTakesTheReadoutTheDrawingAndTheCommands) {
    const jpegtest::Ppm ref = jpegtest::ReadPpm(TestDataPath("jpeg/ref/hopper.ppm"));
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    WriteFileBytes(dir.Path("photo.jpeg"), ReadFileBytes(TestDataPath("jpeg/hopper.jpg")));
    DrawFlag = 0;
    auto form = std::make_unique<TForm1>(nullptr);
    form->AfterConstruction();
    ModalWatcher watcher;
    OpenWhenShown(*form, dir.Path("photo.jpeg"));
    form->Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Panel(*form, 0).empty(); }, 2000));
    ASSERT_EQ(Panel(*form, 0), "X=128");

    Pointer pointer(*form);
    const std::uint8_t* want = &ref.rgb[(7 * std::size_t(ref.width) + 5) * 3];
    pointer.Move(5, 7);
    EXPECT_EQ(Readout::Of(*form), Readout::For(5, 7, want[0], want[1], want[2]));

    TBitmap* bitmap = form->Image1->Picture()->Bitmap();
    form->rbBlack->SetChecked(true);
    pointer.Press(Qt::LeftButton, 20, 30);
    pointer.Release(Qt::LeftButton, 20, 30);
    EXPECT_EQ(bitmap->GetPixel(20, 30), clBlack);

    form->N8->Action()->trigger();
    const int gray = (want[0] + want[1] + want[2]) / 3;
    EXPECT_EQ(bitmap->GetPixel(5, 7), RGBColor(std::uint8_t(gray), std::uint8_t(gray), std::uint8_t(gray)));
    form->N22->Action()->trigger();
    form->N14->Action()->trigger();
    EXPECT_EQ(form->Image1->Picture()->Bitmap(), bitmap);
    EXPECT_EQ(bitmap->GetPixel(5, 7), clWhite);
    EXPECT_EQ(watcher.Seen(), (std::vector{Message("Done"), Message("Operation is done!")}));
    DrawFlag = 0;
}

// The program itself: what it prints and its exit status when it ends at
// once. It reads its command line before it needs a display; without one it
// says so in one line, whatever Qt would have said.
TEST(CommandLine, ProgramPrintsAndEndsWithItsStatus) {
    const std::string program = PICTOVAL_PROGRAM;
    const std::string virtualDisplay = "; to run it on a virtual display: xvfb-run -a " + program + " [FILE]\n";
    const struct {
        QStringList arguments;
        const char* display;  // nullptr: not set
        int exitStatus;
        // The texts printed, or with `whole` false how they begin.
        std::string output, error;
        bool whole;
    } cases[] = {
        {{"--version"}, nullptr, 0, "pictoval " PICTOVAL_VERSION "\n", "", true},
        {{"-x"}, nullptr, 2, "", "pictoval: Unknown option 'x'.\nUsage: pictoval [options] [file]", false},
        {{"a.bmp", "b.bmp"}, nullptr, 2, "", "pictoval: only one file can be opened at a time.", false},
        {{}, nullptr, 1, "", "pictoval: no display found (DISPLAY is not set)" + virtualDisplay, true},
        {{"a.bmp"}, nullptr, 1, "", "pictoval: no display found (DISPLAY is not set)" + virtualDisplay, true},
        {{"a.bmp"}, ":64999", 1, "", "pictoval: no display found at :64999" + virtualDisplay, true},
        {{"--help"}, ":64999", 0, "Usage: pictoval [options] [file]", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + (c.display ? std::string(" on ") + c.display : ""));
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        if (c.display) environment.insert("DISPLAY", c.display);
        run.setProcessEnvironment(environment);
        run.start(QString::fromStdString(program), c.arguments);
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), c.exitStatus);
        const std::string output = run.readAllStandardOutput().toStdString();
        const std::string error = run.readAllStandardError().toStdString();
        EXPECT_EQ(c.whole ? output : output.substr(0, c.output.size()), c.output);
        EXPECT_EQ(c.whole ? error : error.substr(0, c.error.size()), c.error);
        EXPECT_EQ(output.empty(), c.output.empty());
    }
}

}  // namespace
