// An icon as the picture of the image view: opened by its extension, saved
// as the file it came from, and never a surface to draw on.

#include <gtest/gtest.h>

#include <string>

#include "support/IconTestSupport.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"
#include "picture/ImageView.h"
#include "support/Files.h"
#include "support/Refusal.h"
#include "support/TempFolder.h"
#include "support/TestData.h"

namespace {

const std::string kPython = TestDataPath("ico/pillow/python.ico");  // 48 x 48

// GoogleTest builds a new fixture for each test, so every test gets its own folder_ and file names
// cannot clash between tests.
class IconPicture : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path(name); }

    TempFolder folder_;
};

TEST_F(IconPicture, OpensByItsExtensionInAnyCase) {
    const auto bytes = ReadFileBytes(kPython);
    for (const char* name : {"a.ico", "b.ICO", "c.Ico"}) {
        SCOPED_TRACE(name);
        WriteFileBytes(Path(name), bytes);
        TPicture picture;
        picture.LoadFromFile(Path(name));
        // The cast checks the class that was chosen, since a size of 48 x 48 alone would not prove
        // that the picture holds an icon.
        EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
        EXPECT_EQ(picture.Width(), 48);
        EXPECT_EQ(picture.Height(), 48);
    }
}

TEST_F(IconPicture, SavesTheLoadedBytesWhateverTheName) {
    TPicture picture;
    picture.LoadFromFile(kPython);
    const auto original = ReadFileBytes(kPython);
    // Two of the names belong to other formats: a save that converted by extension would fail the
    // byte comparison.
    for (const char* name : {"saved.bmp", "saved.jpg", "saved.ico"}) {
        SCOPED_TRACE(name);
        picture.SaveToFile(Path(name));
        EXPECT_EQ(ReadFileBytes(Path(name)), original);
    }
}

TEST_F(IconPicture, ABadIconLeavesThePictureAsItWas) {
    const std::string text = "not an icon";
    WriteFileBytes(Path("bad.ico"), std::vector<std::uint8_t>(text.begin(), text.end()));
    TPicture picture;
    picture.LoadFromFile(kPython);
    // Keeping the pointer lets the last check demand the very same object, so reloading an equal
    // icon after the failure would not pass.
    TGraphic* before = picture.Graphic();
    ExpectRefusal<EInvalidGraphic>([&] { picture.LoadFromFile(Path("bad.ico")); }, "Icon image is not valid");
    EXPECT_EQ(picture.Graphic(), before);
}

TEST(IconInImageView, TheImageCanvasRefusesAndTheBitmapReplacesTheIcon) {
    ImageView view;
    // Set before loading, so that the view takes its 48 x 48 size from the icon; the checks at the
    // end rely on that size.
    view.SetAutoSize(true);
    view.Picture()->LoadFromFile(kPython);
    ASSERT_EQ(view.Width(), 48);
    ASSERT_EQ(view.Height(), 48);
    // This pointer is only compared, never dereferenced, and only before Bitmap() puts another
    // graphic in its place.
    TGraphic* icon = view.Picture()->Graphic();

    ExpectRefusal<EInvalidOperation>([&] { view.Canvas(); }, "Can only modify an image if it contains a bitmap");
    EXPECT_EQ(view.Picture()->Graphic(), icon);

    // Unlike Canvas(), asking for the bitmap succeeds on an icon: the picture switches to an empty
    // 0 x 0 bitmap. It must come after the refusal check, which needs the icon still in place.
    TBitmap* bitmap = view.Picture()->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(view.Picture()->Graphic(), bitmap);
    EXPECT_EQ(view.Picture()->Width(), 0);
    EXPECT_EQ(view.Picture()->Height(), 0);
    // The view keeps its size: an empty picture does not resize it.
    EXPECT_EQ(view.Width(), 48);
    EXPECT_EQ(view.Height(), 48);
}

}  // namespace
