// Loads any bytes as a metafile (enhanced or placeable Windows) and, when
// they load, paints its first screen as the window does, at any picture
// size and with the work budget the program has: the budget is what keeps
// a paint short, so no smaller limit stands in for it here.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QGuiApplication>

#include "picture/Exceptions.h"
#include "picture/PictureFiles.h"
#include "formats/metafile/Metafile.h"

// fontconfig, behind Qt's font database, keeps allocations it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text needs Qt's font database: an offscreen QGuiApplication, kept for
    // the whole run.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMetafile metafile;
    try {
        metafile.LoadFromBytes(CopyFileBytes({data, size}));
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    // The window shows at most a screenful; the whole picture is drawn for it.
    const int w = std::min(metafile.Width(), 1280), h = std::min(metafile.Height(), 1024);
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    metafile.Paint(TRect{0, 0, w, h}, ArgbTarget{pixels.data(), w});
    return 0;
}
