// Loads any bytes as a metafile (enhanced or placeable Windows) and, when
// they load, paints the whole picture.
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
    // Pictures of up to 8192 x 8192 are allowed; beyond a million pixels the
    // drawing is the same, only slower, so such inputs stop at loading.
    const int w = metafile.Width(), h = metafile.Height();
    if (std::int64_t(w) * h > (1 << 20)) return 0;
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    metafile.Paint(TRect{0, 0, w, h}, ArgbTarget{pixels.data(), w});
    return 0;
}
