// Opens each file given as the window does and says what it cost: the time
// from the start of the load to the end of the first screen's paint, and the
// process's peak memory so far. A JPEG is decoded into a bitmap (the "JPG"
// entry of the open dialog, and the command line), every other file is
// opened by its extension; a graphic that is not a bitmap is then painted
// for the first screenful, as the view does when it first shows it.
//
//   pictoval_open FILE...
//
// One line per file: "<seconds> s <peak MB> MB <file>: ok WxH" or the
// message a user would see. Exits 0 whatever the files hold; scripts/
// hostile.sh runs it one file per process, under a time and memory limit.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "formats/Formats.h"
#include "formats/jpeg/Jpeg.h"
#include "picture/Bitmap.h"
#include "picture/Exceptions.h"
#include "picture/Picture.h"
#include "picture/PictureFormats.h"

namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

bool IsJpegName(const std::string& name) {
    std::string ext = ExtensionOf(name);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif";
}

// What the view does with the picture it is given: a bitmap is shown from its
// rows, anything else is painted for the part that shows.
std::string Open(const std::string& name) {
    TPicture picture;
    if (IsJpegName(name)) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(name);
        picture.Bitmap()->Assign(jpeg);
    } else {
        picture.LoadFromFile(name);
    }
    const TGraphic* graphic = picture.Graphic();
    if (graphic && !graphic->Empty() && !dynamic_cast<const TBitmap*>(graphic)) {
        const int w = std::min(graphic->Width(), kScreenWidth), h = std::min(graphic->Height(), kScreenHeight);
        std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
        graphic->Paint(TRect{0, 0, w, h}, ArgbTarget{pixels.data(), w});
    }
    return "ok " + std::to_string(picture.Width()) + "x" + std::to_string(picture.Height());
}

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    // Metafile text needs Qt's font database; the window has it too.
    QGuiApplication app(argc, argv);
    RegisterPictureFormats();
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const auto start = std::chrono::steady_clock::now();
        std::string outcome;
        try {
            outcome = Open(name);
        } catch (const std::exception& e) {
            outcome = std::string("refused: ") + e.what();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%7.2f s %7.0f MB %s: %s\n", seconds, PeakMegabytes(), name.c_str(), outcome.c_str());
        std::fflush(stdout);
    }
    return 0;
}
