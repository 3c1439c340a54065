// The open and save commands, driven through the menu items and the real
// picture dialogs, with files the tests write and read themselves.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include <jerror.h>

#include "support/JpegTestSupport.h"
#include "support/gui/HandlerTestSupport.h"
#include "formats/ico/Icon.h"
#include "formats/jpeg/Jpeg.h"

namespace {

using namespace handlertest;

// Positions in the dialogs' filter list, which counts from 1.
constexpr int kBmpEntry = 1, kJpgEntry = 2, kAllFilesEntry = 3;

// A small picture whose every pixel differs from its neighbours.
Pixels Sample(int w, int h) {
    // Red rises by 30 per column, green by 40 per row. In the largest sample used here, 7 x 5, the
    // last pixel is 185, 167, 111, so no channel wraps around at 256.
    return MakePixels(w, h, [](int x, int y) {
        return RGBColor(std::uint8_t(30 * x + 5), std::uint8_t(40 * y + 7), std::uint8_t(11 * (x + y) + 1));
    });
}

// A progressive gray JPEG whose second scan asks for a DC band reaching into
// the AC coefficients: its header reads, its decoding fails.
Bytes JpegThatFailsToDecode() {
    Bytes j = jpegtest::EncodeJpeg(16, 16, 1, true);
    // 0xDA is the marker that starts a scan. A progressive file has several, and the second one is
    // needed because the first, the DC scan, is left intact.
    const auto scans = jpegtest::FindMarkers(j, 0xDA);
    if (scans.size() < 2) throw std::runtime_error("expected several scans");
    // In a scan header for one component, the bytes at offsets 7 and 8 from the marker are the
    // first and last coefficient of the band. The pair 0 and 5 is not allowed in a progressive
    // file, where a scan that starts at the DC coefficient must also end there.
    j[scans[1] + 7] = 0;
    j[scans[1] + 8] = 5;
    return j;
}

std::vector<std::string> FilesIn(const QString& dir) {
    std::vector<std::string> names;
    // Hidden and system files are listed too, so that a stray file cannot go unnoticed. Sorting by
    // name makes the result fit for comparing with a fixed list.
    for (const QString& n : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        names.push_back(n.toStdString());
    return names;
}

// Gives each test a form and a temporary folder of its own. Open() and Save() run a whole command:
// they prepare the answer for the dialog, trigger the menu item, and return the message boxes that
// came up, so an empty result means the command finished without a word.
class OpenSave : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test writes files without a
    // folder to put them in.
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }

    std::string Path(const std::string& name) const { return dir.Path(name); }
    QString QPath(const std::string& name) const { return QtPath(dir, name); }
    void Write(const std::string& name, const Bytes& bytes) const { WriteFileBytes(Path(name), bytes); }
    void Copy(const std::string& from, const std::string& name) const { Write(name, ReadFileBytes(from)); }

    // Runs "開啟" with one answer to the open dialog; returns the boxes shown.
    std::vector<SeenDialog> Open(DialogAnswer answer) {
        // The answering object must exist before the trigger, because the command does not return
        // until its dialog has been closed.
        DialogUser user({std::move(answer)});
        form->N2->Action()->trigger();
        // A command that skips its dialog, or asks twice, fails here in whichever test uses the
        // helper.
        EXPECT_EQ(user.PictureDialogs(), 1);
        return user.Boxes();
    }
    std::vector<SeenDialog> Save(DialogAnswer answer) {
        DialogUser user({std::move(answer)});
        form->N3->Action()->trigger();
        EXPECT_EQ(user.PictureDialogs(), 1);
        return user.Boxes();
    }

    // googletest builds a new fixture object for each test, so the form starts without a picture
    // and with empty panels.
    FormFixture form;
    TempFolder dir;
};

// --- Opening ------------------------------------------------------------------

TEST_F(OpenSave, BmpEntryOpensABmpFileAndShowsItsSize) {
    const Pixels sample = Sample(7, 5);
    Write("sample.bmp", Bmp24(sample));
    // No box may appear: a successful opening is silent.
    EXPECT_TRUE(Open(Type(QPath("sample.bmp"), kBmpEntry)).empty());
    auto* bitmap = dynamic_cast<TBitmap*>(form->Image1->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), 7);
    ASSERT_EQ(bitmap->Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(bitmap->GetPixel(x, y), sample.at(x, y)) << x << "," << y;
    EXPECT_EQ(form->Image1->Width(), 7);
    EXPECT_EQ(form->Image1->Height(), 5);
    // Panel 0 shows the width and panel 1 the height.
    EXPECT_EQ(Panel(*form, 0), "X=7");
    EXPECT_EQ(Panel(*form, 1), "Y=5");
    // The readout's panels are not the open command's.
    EXPECT_EQ(Panel(*form, 2), "");
    EXPECT_EQ(Panel(*form, 3), "");
}

TEST_F(OpenSave, EmptyBmpFileGivesAnEmptyBitmapAndThePanelsShowTheViewsSize) {
    // The earlier picture gives the view a size that the empty bitmap does not have, so the checks
    // below can tell which of the two the panels follow.
    SetPicture(*form, 7, 5, [](int, int) { return clBlack; });
    // A file of no bytes at all is accepted as an empty bitmap, whereas one cut off after a few
    // bytes is an error, as a later test shows.
    Write("empty.bmp", {});
    EXPECT_TRUE(Open(Type(QPath("empty.bmp"), kBmpEntry)).empty());
    auto* bitmap = dynamic_cast<TBitmap*>(form->Image1->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->Empty());
    // An empty bitmap does not shrink the view, which stays 7 wide, and the panels repeat the
    // view's numbers.
    EXPECT_EQ(form->Image1->Width(), 7);
    EXPECT_EQ(Panel(*form, 0), "X=7");
    EXPECT_EQ(Panel(*form, 1), "Y=5");
}

// The JPG entry decodes whatever the name says, into the bitmap the picture
// already holds (so its canvas and pen stay), or into a new one.
TEST_F(OpenSave, JpgEntryDecodesTheFileIntoThePicturesBitmapWhateverItsName) {
    const jpegtest::Ppm ref = jpegtest::ReadPpm(TestDataPath("jpeg/ref/hopper.ppm"));
    const struct {
        const char* name;
        bool hadBitmap;
    } cases[] = {{"hopper.jpg", true}, {"hopper.bmp", true}, {"hopper.dat", false}, {"hopper", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new form, since a bitmap left by the row before would spoil the rows
        // that start without one.
        FormFixture fresh;
        const TBitmap* before = nullptr;
        if (c.hadBitmap) {
            SetPicture(*fresh, 3, 3, [](int, int) { return clBlack; });
            before = fresh->Image1->Picture()->Bitmap();
        }
        Copy(TestDataPath("jpeg/hopper.jpg"), c.name);
        // The fixture's Open() works on the fixture's own form, so the dialog is answered by hand
        // here.
        DialogUser user({Type(QPath(c.name), kJpgEntry)});
        fresh->N2->Action()->trigger();
        EXPECT_TRUE(user.Boxes().empty());
        auto* bitmap = dynamic_cast<TBitmap*>(fresh->Image1->Picture()->Graphic());
        ASSERT_NE(bitmap, nullptr);
        if (before) {
            // Equal addresses show that the decoded image went into the existing bitmap object
            // instead of replacing it.
            EXPECT_EQ(bitmap, before);
        }
        ASSERT_EQ(bitmap->Width(), ref.width);
        ASSERT_EQ(bitmap->Height(), ref.height);
        // The reference holds three bytes per pixel, row by row. For row 7 and column 5 at a width
        // of 128, the index is (7 * 128 + 5) * 3 = 2703.
        const std::uint8_t* want = &ref.rgb[(7 * std::size_t(ref.width) + 5) * 3];
        EXPECT_EQ(bitmap->GetPixel(5, 7), RGBColor(want[0], want[1], want[2]));
        EXPECT_EQ(fresh->Image1->Width(), 128);
        EXPECT_EQ(Panel(*fresh, 0), "X=128");
        EXPECT_EQ(Panel(*fresh, 1), "Y=128");
    }
}

TEST_F(OpenSave, BmpAndAllFilesEntriesOpenByTheExtension) {
    // The extension in capitals checks that letter case does not matter when the kind of graphic
    // is chosen.
    Copy(TestDataPath("jpeg/hopper.jpg"), "photo.JPG");
    Copy(TestDataPath("jpeg/hopper.jpg"), "photo.jpeg");
    Copy(TestDataPath("ico/image-rs/smile.ico"), "smile.ico");
    // The icon is also loaded directly, so its expected size comes from the icon class and is not
    // written here as a number.
    TIcon probe;
    probe.LoadFromBytes(ReadWholeFile(Path("smile.ico")));
    const struct {
        const char* name;
        int entry;
        // The lambdas return the result of a dynamic_cast; converted to bool, it is true only for
        // a graphic of the expected class.
        std::function<bool(const TGraphic*)> kind;
        int width, height;
    } cases[] = {
        {"photo.JPG", kAllFilesEntry, [](const TGraphic* g) { return dynamic_cast<const TJPEGImage*>(g); }, 128, 128},
        {"photo.jpeg", kBmpEntry, [](const TGraphic* g) { return dynamic_cast<const TJPEGImage*>(g); }, 128, 128},
        {"smile.ico", kAllFilesEntry, [](const TGraphic* g) { return dynamic_cast<const TIcon*>(g); }, probe.Width(),
         probe.Height()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Going by the extension leaves a JPEG graphic in the picture, even with the BMP entry.
        // The JPG entry differs: it decodes into a bitmap.
        EXPECT_TRUE(Open(Type(QPath(c.name), c.entry)).empty());
        EXPECT_TRUE(c.kind(form->Image1->Picture()->Graphic()));
        EXPECT_EQ(Panel(*form, 0), "X=" + std::to_string(c.width));
        EXPECT_EQ(Panel(*form, 1), "Y=" + std::to_string(c.height));
    }
}

// Every failure is reported in the error box; the picture, the view and the
// panels stay as they were.
TEST_F(OpenSave, FailedOpeningIsReportedAndChangesNothing) {
    const Bytes bmp = Bmp24(Sample(4, 3));
    // Only the two signature bytes are spoiled; everything after them stays a valid bitmap file.
    Bytes notBmp = bmp;
    notBmp[0] = 'X';
    notBmp[1] = 'Y';
    Write("pic.bmp", bmp);
    Write("pic.jpg", bmp);
    Write("notes.txt", {'h', 'i'});
    Write("README", {'h', 'i'});
    Write("notbmp.bmp", notBmp);
    // Ten bytes are less than the 14 of a BMP file header, so reading stops in the middle of it.
    Write("short.bmp", Bytes(bmp.begin(), bmp.begin() + 10));
    // Rows with a reason of their own: gone.txt does not exist, yet its extension is what is
    // reported, so the extension is judged before the file is opened. README has none, which the
    // message shows as a lone dot. The two JPEG rows hold the same BMP data, reached once by the
    // entry and once by the extension.
    const struct {
        const char* what;
        std::string name;
        int entry;
        std::string shown;
    } cases[] = {
        {"missing file", "missing.bmp", kBmpEntry, "Cannot open file " + Path("missing.bmp") + "."},
        {"missing file, JPG entry", "missing.jpg", kJpgEntry, "Cannot open file " + Path("missing.jpg") + "."},
        {"unknown extension", "notes.txt", kAllFilesEntry, "Unknown picture file extension (.txt)"},
        {"unknown extension, BMP entry", "notes.txt", kBmpEntry, "Unknown picture file extension (.txt)"},
        {"unknown extension of a missing file", "gone.txt", kAllFilesEntry, "Unknown picture file extension (.txt)"},
        {"no extension", "README", kAllFilesEntry, "Unknown picture file extension (.)"},
        {"a BMP file with the JPG entry", "pic.bmp", kJpgEntry, "JPEG error #53."},
        {"BMP data under .jpg", "pic.jpg", kAllFilesEntry, "JPEG error #53."},
        {"not a BMP file", "notbmp.bmp", kBmpEntry, "Bitmap image is not valid."},
        {"a BMP file cut short", "short.bmp", kBmpEntry, "Stream read error."},
    };
    // One black column on white gives the loop a pixel, (2, 1), whose colour shows that the
    // content has survived.
    SetPicture(*form, 6, 4, [](int x, int) { return x == 2 ? clBlack : clWhite; });
    // Taken once for all rows: no failed opening may replace the graphic, so the address must hold
    // to the end of the loop.
    const TGraphic* before = form->Image1->Picture()->Graphic();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Open(Type(QPath(c.name), c.entry)), std::vector{ErrorBox(c.shown)});
        EXPECT_EQ(form->Image1->Picture()->Graphic(), before);
        EXPECT_EQ(form->Image1->Picture()->Width(), 6);
        EXPECT_EQ(form->Image1->Picture()->Bitmap()->GetPixel(2, 1), clBlack);
        EXPECT_EQ(form->Image1->Width(), 6);
        // SetPicture() does not write to the panels, so they are still empty unless a failed
        // opening filled them.
        EXPECT_EQ(Panel(*form, 0), "");
        EXPECT_EQ(Panel(*form, 1), "");
    }
}

// The one failure that changes the picture: with the JPG entry, a picture
// that held another graphic than a bitmap has been given its empty bitmap
// before the decoding fails. A bitmap it held stays as it was.
TEST_F(OpenSave, JpegThatFailsToDecodeLeavesAnEmptyBitmapInPlaceOfAnotherGraphic) {
    Write("broken.jpg", JpegThatFailsToDecode());
    // The number comes from libjpeg's own header, so the expected text follows the library the
    // tests are built with.
    const std::string shown = "JPEG error #" + std::to_string(JERR_BAD_PROGRESSION) + ".";

    // Loads the JPEG straight into the picture without the command, so the panels stay empty and
    // the picture holds a graphic that is not a bitmap.
    form->Image1->Picture()->LoadFromFile(TestDataPath("jpeg/hopper.jpg"));
    ASSERT_EQ(form->Image1->Width(), 128);
    EXPECT_EQ(Open(Type(QPath("broken.jpg"), kJpgEntry)), std::vector{ErrorBox(shown)});
    auto* bitmap = dynamic_cast<TBitmap*>(form->Image1->Picture()->Graphic());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->Empty());
    // The view keeps the size of the picture that was lost, although the bitmap now in place is
    // empty.
    EXPECT_EQ(form->Image1->Width(), 128);
    EXPECT_EQ(form->Image1->Height(), 128);
    EXPECT_EQ(Panel(*form, 0), "");

    SetPicture(*form, 5, 4, [](int, int) { return RGBColor(1, 2, 3); });
    EXPECT_EQ(Open(Type(QPath("broken.jpg"), kJpgEntry)), std::vector{ErrorBox(shown)});
    // This is the same bitmap object as in the first half: SetPicture() filled it, and the failed
    // decoding neither replaced it nor changed its content.
    EXPECT_EQ(form->Image1->Picture()->Graphic(), bitmap);
    EXPECT_EQ(bitmap->Width(), 5);
    EXPECT_EQ(bitmap->GetPixel(4, 3), RGBColor(1, 2, 3));
}

TEST_F(OpenSave, CancelledOpeningSaysSoAndKeepsEverything) {
    Copy(TestDataPath("jpeg/hopper.jpg"), "hopper.jpg");
    EXPECT_TRUE(Open(Type(QPath("hopper.jpg"), kJpgEntry)).empty());
    const TGraphic* before = form->Image1->Picture()->Graphic();
    // Every opening starts in the home folder, wherever the last one ended.
    form->OpenPictureDialog1->SetInitialDir(dir.Path());
    // The folder and the name are both moved away from their usual values, so that the home folder
    // seen below must be the doing of the open command.
    form->OpenPictureDialog1->SetFileName("");
    DialogAnswer cancel = Cancel();
    QString shownFolder;
    // Reads the folder while the dialog is open, which is the only time it can be seen.
    cancel.look = [&](QFileDialog* d) { shownFolder = d->directory().absolutePath(); };
    EXPECT_EQ(Open(cancel), std::vector{Message("You didn't pick up a picture!!!")});
    EXPECT_EQ(shownFolder, QDir::homePath());
    // The command has set its starting folder again, over the one given above.
    EXPECT_EQ(form->OpenPictureDialog1->InitialDir(), "c:\\");
    EXPECT_EQ(form->Image1->Picture()->Graphic(), before);
    EXPECT_EQ(form->Image1->Width(), 128);
    EXPECT_EQ(Panel(*form, 0), "X=128");
    EXPECT_EQ(Panel(*form, 1), "Y=128");

    // Also before any picture.
    FormFixture fresh;
    // The second form has never held a picture, so cancelling must leave its graphic null and not
    // create a bitmap.
    DialogUser user({Cancel()});
    fresh->N2->Action()->trigger();
    EXPECT_EQ(user.Boxes(), std::vector{Message("You didn't pick up a picture!!!")});
    EXPECT_EQ(fresh->Image1->Picture()->Graphic(), nullptr);
    EXPECT_EQ(Panel(*fresh, 0), "");
}

// --- Saving ------------------------------------------------------------------

TEST_F(OpenSave, SavingAppendsTheEntrysExtensionWhateverTheNameEndsWith) {
    const Pixels sample = Sample(5, 3);
    SetPicture(*form, 5, 3, [&](int x, int y) { return sample.at(x, y); });
    // The extension is added even to a name that already has it, so "pic.bmp" becomes
    // "pic.bmp.bmp". The entry for all files has no extension to add, and with it nothing is
    // written and nothing is said.
    const struct {
        const char* typed;
        int entry;
        const char* written;  // nullptr: nothing
        bool existed;
    } cases[] = {
        {"pic", kBmpEntry, "pic.bmp", false},         {"pic.bmp", kBmpEntry, "pic.bmp.bmp", false},
        {"pic.jpg", kJpgEntry, "pic.jpg.jpg", false}, {"pic", kJpgEntry, "pic.jpg", false},
        {"pic", kBmpEntry, "pic.bmp", true},  // replaced without a question
        {"pic", kAllFilesEntry, nullptr, false},      {"pic.bmp", kAllFilesEntry, nullptr, false},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " with entry " + std::to_string(c.entry));
        // Each row gets a numbered folder of its own, so the listing shows only what that row
        // wrote.
        const QString folder = QPath(std::to_string(i++));
        ASSERT_TRUE(QDir().mkpath(folder));
        // Puts three bytes of other content under the target name; reading the file back as a
        // bitmap then proves that it was replaced.
        if (c.existed) WriteFileBytes((folder + "/" + c.written).toStdString(), {'o', 'l', 'd'});
        EXPECT_TRUE(Save(Type(folder + "/" + c.typed, c.entry)).empty());
        if (!c.written) {
            EXPECT_TRUE(FilesIn(folder).empty());
            continue;
        }
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{c.written});
        // A bitmap is written as BMP data under either extension.
        const Pixels saved = ReadBmp24(ReadFileBytes((folder + "/" + c.written).toStdString()));
        EXPECT_EQ(saved.width, 5);
        EXPECT_EQ(saved.height, 3);
        // Comparing all colours rules out lossy JPEG data under the .jpg names.
        EXPECT_EQ(saved.colors, sample.colors);
    }
    // Saving changes no panel.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(Panel(*form, p), "");
}

// The name is what the user typed, whatever file type is chosen after it
// (Qt's dialog would put the type's extension in place of the typed one); the
// extension of the entry confirmed is appended to it.
TEST_F(OpenSave, TypedNameStaysWhenTheFileTypeIsChosenAfterIt) {
    SetPicture(*form, 2, 2, [](int, int) { return clBlack; });
    // Only the last entry chosen counts: "pic.jpg" with JPG and then BMP is written as
    // "pic.jpg.bmp".
    const struct {
        const char* typed;
        std::vector<int> entries;  // chosen in this order after typing
        const char* written;       // nullptr: nothing
    } cases[] = {
        {"pic.bmp", {kJpgEntry}, "pic.bmp.jpg"},
        {"pic.jpg", {kJpgEntry, kBmpEntry}, "pic.jpg.bmp"},
        {"pic.png", {kAllFilesEntry, kJpgEntry}, "pic.png.jpg"},
        {"pic", {kJpgEntry}, "pic.jpg"},
        {"pic.bmp", {kAllFilesEntry}, nullptr},
    };
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + std::string(" then ") + std::to_string(c.entries.size()) + " types");
        const QString folder = QPath(std::to_string(i++));
        ASSERT_TRUE(QDir().mkpath(folder));
        ModalWatcher watcher;
        QString shown;
        // Works the dialog step by step, since the file type has to change after the name is
        // typed. The folder comes first, then the name, then the types, and Return confirms at the
        // end.
        watcher.onDialog = [&](QWidget* w, const SeenDialog&) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // A failed ASSERT in here leaves only this lambda, not the test around it.
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            dialog->setDirectory(folder);
            TypeIntoNameField(dialog, c.typed);
            for (int entry : c.entries) ChooseFileType(dialog, entry);
            // Read after the last change of type and before Return closes the dialog; this is
            // where a replaced extension would show.
            shown = edit->text();
            QTest::keyClick(edit, Qt::Key_Return);
        };
        form->N3->Action()->trigger();
        // The save dialog is the only one: neither a question nor an error box follows it.
        EXPECT_EQ(watcher.Seen().size(), 1u);
        EXPECT_EQ(shown.toStdString(), c.typed);
        // The dialog's own file name stays as typed; the added extension appears only in the name
        // of the file written.
        EXPECT_EQ(form->SavePictureDialog1->FileName(), (folder + "/" + c.typed).toStdString());
        EXPECT_EQ(form->SavePictureDialog1->FilterIndex(), c.entries.back());
        const std::vector<std::string> written =
            c.written ? std::vector<std::string>{c.written} : std::vector<std::string>{};
        EXPECT_EQ(FilesIn(folder), written);
    }
}

TEST_F(OpenSave, CancelledSavingWritesAndShowsNothing) {
    SetPicture(*form, 2, 2, [](int, int) { return clBlack; });
    EXPECT_TRUE(Save(Type(QPath("pic"), kBmpEntry)).empty());
    const Bytes first = ReadFileBytes(Path("pic.bmp"));
    // Changes the picture after the first save, so a save that went ahead in spite of the cancel
    // would give different bytes.
    form->Image1->Picture()->Bitmap()->SetPixel(0, 0, clWhite);
    EXPECT_TRUE(Save(Cancel()).empty());
    EXPECT_EQ(ReadFileBytes(Path("pic.bmp")), first);
    EXPECT_EQ(FilesIn(QString::fromStdString(dir.Path())), std::vector<std::string>{"pic.bmp"});
}

TEST_F(OpenSave, SaveDialogKeepsTheFolderItWasGiven) {
    SetPicture(*form, 2, 2, [](int, int) { return clBlack; });
    form->SavePictureDialog1->SetInitialDir(dir.Path());
    DialogAnswer cancel = Cancel();
    QString shownFolder;
    cancel.look = [&](QFileDialog* d) { shownFolder = d->directory().absolutePath(); };
    EXPECT_TRUE(Save(cancel).empty());
    // Saving leaves the starting folder alone, while opening sets it anew each time. Both sides go
    // through absolutePath() so that they are written the same way.
    EXPECT_EQ(shownFolder, QDir(QString::fromStdString(dir.Path())).absolutePath());
}

TEST_F(OpenSave, SavingWhatThePictureHoldsRightAfterStart) {
    // Nothing at all: no file.
    EXPECT_TRUE(Save(Type(QPath("nothing"), kBmpEntry)).empty());
    // Without a graphic there is nothing to write, and no empty file may be left behind either.
    EXPECT_TRUE(FilesIn(QString::fromStdString(dir.Path())).empty());
    // After the clear command the picture holds an empty bitmap: 0 bytes.
    form->N14->Action()->trigger();
    EXPECT_TRUE(Save(Type(QPath("empty"), kBmpEntry)).empty());
    EXPECT_EQ(FilesIn(QString::fromStdString(dir.Path())), std::vector<std::string>{"empty.bmp"});
    // The BMP entry of the open command reads such a file back as an empty bitmap.
    EXPECT_EQ(QFileInfo(QPath("empty.bmp")).size(), 0);
}

TEST_F(OpenSave, FileThatCannotBeCreatedIsReportedWithItsFullName) {
    SetPicture(*form, 2, 2, [](int, int) { return clBlack; });
    // The parent folder does not exist, and the command is not expected to create it.
    const std::string name = Path("no-such-folder/pic");
    // The message names the file with the extension already added, and the full stop after it
    // belongs to the message.
    EXPECT_EQ(Save(Type(QString::fromStdString(name), kJpgEntry)),
              std::vector{ErrorBox("Cannot create file " + name + ".jpg.")});
    EXPECT_TRUE(FilesIn(QString::fromStdString(dir.Path())).empty());
    EXPECT_EQ(form->Image1->Picture()->Bitmap()->GetPixel(1, 1), clBlack);
}

}  // namespace
