// Opens a picture file by its extension and writes the whole picture as a
// PNG, drawn as the window draws it: for comparing a rendering with another
// program's (../shared/corpus/metafile/realworld/compare.py takes two PNGs).
//
//   pictoval_render FILE OUT.png
//
// Exits 1 with the message a user would see when the file is refused.
#include <cstdio>
#include <exception>
#include <string>

#include <QGuiApplication>
#include <QImage>

#include "formats/Formats.h"
#include "picture/Picture.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: pictoval_render FILE OUT.png\n");
        return 2;
    }
    RegisterPictureFormats();
    try {
        TPicture picture;
        picture.LoadFromFile(argv[1]);
        const TGraphic* graphic = picture.Graphic();
        if (!graphic || graphic->Empty()) {
            std::fprintf(stderr, "%s: an empty picture\n", argv[1]);
            return 1;
        }
        QImage image(graphic->Width(), graphic->Height(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: no memory for %dx%d\n", argv[1], graphic->Width(), graphic->Height());
            return 1;
        }
        image.fill(0);
        graphic->Paint(TRect{0, 0, image.width(), image.height()},
                       ArgbTarget{reinterpret_cast<std::uint32_t*>(image.bits()), int(image.bytesPerLine() / 4)});
        if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
