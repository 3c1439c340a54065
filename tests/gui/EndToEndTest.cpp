// The window used as a user uses it: menus chosen with the mouse, names typed
// into the picture dialogs, the pointer moved and dragged over the picture.
// What the saved files must hold is worked out here from the pixels the test
// wrote, by the rules of each step, not by the program's own operations.
#include <gtest/gtest.h>

#include "support/JpegTestSupport.h"
#include "support/gui/HandlerTestSupport.h"
#include "formats/jpeg/Jpeg.h"

namespace {

using namespace handlertest;

constexpr int kBmpEntry = 1, kJpgEntry = 2, kAllFilesEntry = 3;

// Clicks a radio button or check box where its indicator is.
void ClickIndicator(TWinControl* control) {
    QWidget* w = control->Widget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
}

TEST(EndToEnd, BmpIsOpenedReadDrawnOnConvertedFilteredAndSaved) {
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    const int w = 9, h = 7;
    const Pixels start = MakePixels(w, h, [](int x, int y) {
        return RGBColor(std::uint8_t(25 * x + 3), std::uint8_t(35 * y + 9), std::uint8_t((x * y * 29 + 60) % 256));
    });
    WriteFileBytes(dir.Path("start.bmp"), Bmp24(start));

    DrawFlag = 0;
    FormFixture form;
    DialogUser user;
    Pointer pointer(*form);

    user.Answer(Type(QtPath(dir, "start.bmp"), kBmpEntry));
    ChooseMenu(*form, "檔案", "開啟");
    ASSERT_TRUE(user.AllAnswered());
    EXPECT_EQ(Panel(*form, 0), "X=9");
    EXPECT_EQ(Panel(*form, 1), "Y=7");
    EXPECT_EQ(form->Image1->Width(), 9);

    pointer.Move(4, 3);
    EXPECT_EQ(Readout::Of(*form), Readout::For(4, 3, start.at(4, 3)));

    // Black, solid: the user picks 黑 and unticks 點線, then drags along row 2
    // from (1, 2) to (6, 2).
    ClickIndicator(form->rbBlack);
    ClickIndicator(form->CheckBox1);
    ASSERT_TRUE(form->rbBlack->Checked());
    ASSERT_FALSE(form->CheckBox1->Checked());
    pointer.Stroke({{1, 2}, {3, 2}, {6, 2}});
    Pixels expected = start;
    for (int x = 1; x < 6; ++x) expected.at(x, 2) = clBlack;  // the end point stays

    // The stroke shows in the window.
    const QImage screen = ClientOnScreen(*form);
    EXPECT_EQ(ColorAt(screen, 152 + 5, 56 + 2), clBlack);
    EXPECT_EQ(ColorAt(screen, 152 + 6, 56 + 2), start.at(6, 2));

    ChooseMenu(*form, "影像處理", "灰階");
    for (TColor& c : expected.colors) {
        const int g = (RedOf(c) + GreenOf(c) + BlueOf(c)) / 3;
        c = RGBColor(std::uint8_t(g), std::uint8_t(g), std::uint8_t(g));
    }

    ChooseMenu(*form, "影像處理", "高通濾波");
    // In place, row by row: the neighbours above and to the left are the
    // values just written. The level is the red component.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int v = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    v += (dx == 0 && dy == 0 ? 9 : -1) * RedOf(expected.at(x + dx, y + dy));
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            expected.at(x, y) = RGBColor(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
        }

    pointer.Move(4, 3);
    EXPECT_EQ(Readout::Of(*form), Readout::For(4, 3, expected.at(4, 3)));

    user.Answer(Type(QtPath(dir, "result"), kBmpEntry));
    ChooseMenu(*form, "檔案", "存檔");
    ASSERT_TRUE(user.AllAnswered());
    EXPECT_EQ(user.Boxes(), (std::vector{Message("Done"), Message("Operation is done!")}));

    const Pixels saved = ReadBmp24(ReadFileBytes(dir.Path("result.bmp")));
    ASSERT_EQ(saved.width, w);
    ASSERT_EQ(saved.height, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) EXPECT_EQ(saved.at(x, y), expected.at(x, y)) << x << "," << y;
}

TEST(EndToEnd, JpegOpenedWithTheJpgEntryIsABitmapAndWithAllFilesAJpegImage) {
    TempFolder dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string jpegPath = dir.Path("hopper.jpg");
    const Bytes jpegBytes = ReadFileBytes(TestDataPath("jpeg/hopper.jpg"));
    WriteFileBytes(jpegPath, jpegBytes);
    // djpeg's float decode of the same file.
    const jpegtest::Ppm ref = jpegtest::ReadPpm(TestDataPath("jpeg/ref/hopper.ppm"));
    auto refAt = [&](int x, int y) {
        const std::uint8_t* p = &ref.rgb[(std::size_t(y) * std::size_t(ref.width) + std::size_t(x)) * 3];
        return RGBColor(p[0], p[1], p[2]);
    };

    DrawFlag = 0;
    FormFixture form;
    DialogUser user;
    Pointer pointer(*form);

    // The JPG entry: decoded into a bitmap, which the pointer reads.
    user.Answer(Type(QString::fromStdString(jpegPath), kJpgEntry));
    ChooseMenu(*form, "檔案", "開啟");
    EXPECT_NE(dynamic_cast<TBitmap*>(form->Image1->Picture()->Graphic()), nullptr);
    EXPECT_EQ(Panel(*form, 0), "X=128");
    EXPECT_EQ(Panel(*form, 1), "Y=128");
    pointer.Move(5, 7);
    const Readout read = Readout::Of(*form);
    EXPECT_EQ(read, Readout::For(5, 7, refAt(5, 7)));

    // Saved with the JPG entry: BMP data under ".jpg".
    user.Answer(Type(QtPath(dir, "decoded"), kJpgEntry));
    ChooseMenu(*form, "檔案", "存檔");
    const Pixels decoded = ReadBmp24(ReadFileBytes(dir.Path("decoded.jpg")));
    ASSERT_EQ(decoded.width, ref.width);
    ASSERT_EQ(decoded.height, ref.height);
    int differing = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) differing += decoded.at(x, y) != refAt(x, y);
    EXPECT_EQ(differing, 0);

    // The "All files" entry: the JPEG image itself. It is shown, but the
    // image canvas refuses it on every move.
    user.Answer(Type(QString::fromStdString(jpegPath), kAllFilesEntry));
    ChooseMenu(*form, "檔案", "開啟");
    EXPECT_NE(dynamic_cast<TJPEGImage*>(form->Image1->Picture()->Graphic()), nullptr);
    EXPECT_EQ(Panel(*form, 0), "X=128");
    EXPECT_EQ(Panel(*form, 1), "Y=128");
    EXPECT_EQ(ColorAt(ClientOnScreen(*form), 152 + 5, 56 + 7), refAt(5, 7));
    pointer.Move(6, 7);
    EXPECT_EQ(Readout::Of(*form), read);

    // Saved with the BMP entry: the JPEG file's bytes under ".bmp".
    user.Answer(Type(QtPath(dir, "copy"), kBmpEntry));
    ChooseMenu(*form, "檔案", "存檔");
    EXPECT_EQ(ReadFileBytes(dir.Path("copy.bmp")), jpegBytes);

    ASSERT_TRUE(user.AllAnswered());
    EXPECT_EQ(user.Boxes(), std::vector{ErrorBox("Can only modify an image if it contains a bitmap.")});
}

}  // namespace
