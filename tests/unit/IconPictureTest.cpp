// An icon as the picture of the image view: opened by its extension, saved
// as the file it came from, and never a surface to draw on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "IconTestSupport.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"
#include "picture/ImageView.h"

namespace {

namespace fs = std::filesystem;

const std::string kPython = std::string(PICTOVAL_TEST_DATA) + "/ico/pillow/python.ico";  // 48 x 48

class IconPicture : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pictoval-icon-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(IconPicture, OpensByItsExtensionInAnyCase) {
    const auto bytes = icontest::ReadFile(kPython);
    for (const char* name : {"a.ico", "b.ICO", "c.Ico"}) {
        SCOPED_TRACE(name);
        {
            std::ofstream out(Path(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        TPicture picture;
        picture.LoadFromFile(Path(name));
        EXPECT_NE(dynamic_cast<TIcon*>(picture.Graphic()), nullptr);
        EXPECT_EQ(picture.Width(), 48);
        EXPECT_EQ(picture.Height(), 48);
    }
}

TEST_F(IconPicture, SavesTheLoadedBytesWhateverTheName) {
    TPicture picture;
    picture.LoadFromFile(kPython);
    const auto original = icontest::ReadFile(kPython);
    for (const char* name : {"saved.bmp", "saved.jpg", "saved.ico"}) {
        SCOPED_TRACE(name);
        picture.SaveToFile(Path(name));
        EXPECT_EQ(icontest::ReadFile(Path(name)), original);
    }
}

TEST_F(IconPicture, ABadIconLeavesThePictureAsItWas) {
    {
        std::ofstream out(Path("bad.ico"), std::ios::binary);
        out << "not an icon";
    }
    TPicture picture;
    picture.LoadFromFile(kPython);
    TGraphic* before = picture.Graphic();
    try {
        picture.LoadFromFile(Path("bad.ico"));
        ADD_FAILURE() << "a bad icon opened";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Icon image is not valid");
    }
    EXPECT_EQ(picture.Graphic(), before);
}

TEST(IconInImageView, TheImageCanvasRefusesAndTheBitmapReplacesTheIcon) {
    ImageView view;
    view.SetAutoSize(true);
    view.Picture()->LoadFromFile(kPython);
    ASSERT_EQ(view.Width(), 48);
    ASSERT_EQ(view.Height(), 48);
    TGraphic* icon = view.Picture()->Graphic();

    try {
        view.Canvas();
        ADD_FAILURE() << "the image canvas was handed out";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), "Can only modify an image if it contains a bitmap");
    }
    EXPECT_EQ(view.Picture()->Graphic(), icon);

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
