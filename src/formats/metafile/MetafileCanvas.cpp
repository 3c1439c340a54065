// The canvas itself: what it draws onto, the mapping to the picture's
// pixels, and selecting objects into the device context.
#include "formats/metafile/MetafileCanvas.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>

namespace metafile {

Canvas::Canvas(QImage* target, const QTransform& deviceToImage, QSize imageSize, double unitsPerMmX, double unitsPerMmY,
               std::size_t objectSlots)
    : target_(target),
      raster_(target ? std::make_unique<Raster>(*target) : nullptr),
      deviceToImage_(deviceToImage),
      size_(imageSize),
      dc_(unitsPerMmX, unitsPerMmY),
      objects_(objectSlots),
      budget_(imageSize) {
    // Text needs Qt's font database, which only a QGuiApplication provides.
    fonts_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

Canvas::~Canvas() = default;

// ---- Mapping ---------------------------------------------------------------

QTransform Canvas::ToImage() const { return dc_.LogicalToDevice() * deviceToImage_; }

// ---- Objects ---------------------------------------------------------------

void Canvas::Select(std::size_t slot) {
    const Object* o = objects_.At(slot);
    if (!o) return;
    if (const auto* pen = std::get_if<Pen>(o))
        dc_.state.pen = *pen;
    else if (const auto* brush = std::get_if<Brush>(o))
        dc_.state.brush = *brush;
    else if (const auto* font = std::get_if<Font>(o))
        dc_.state.font = *font;
    else if (const auto* region = std::get_if<Region>(o))
        SelectClipRegion(region);
}

void Canvas::StorePatternBrush(std::optional<std::size_t> slot, Brush brush, const BitmapSource& tile) {
    // A measuring canvas only needs to know that the brush paints.
    const double pixels = double(tile.extent.width) * double(tile.extent.height);
    if (target_ && budget_.Afford(Work{kBitmapPixelCost * pixels, 0, 0})) {
        brush.pattern = tile.decode().image;
        decodedPixels_ += pixels;
    }
    if (slot)
        objects_.Store(*slot, std::move(brush));
    else
        objects_.StoreInLowestFreeSlot(std::move(brush));
}

}  // namespace metafile
