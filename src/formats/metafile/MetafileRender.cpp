#include "formats/metafile/MetafileRender.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "formats/metafile/MetafileCanvas.h"

namespace metafile {
namespace {

QTransform RectToRect(const QRectF& from, const QRectF& to) {
    return QTransform::fromTranslate(-from.left(), -from.top()) *
           QTransform::fromScale(to.width() / from.width(), to.height() / from.height()) *
           QTransform::fromTranslate(to.left(), to.top());
}

}  // namespace

QImage Render(Bytes bytes, const CheckedMetafile& layout, int width, int height, RenderReport* report) {
    return RenderPart(bytes, layout, QSize(width, height), QRect(0, 0, width, height), report);
}

QImage RenderPart(Bytes bytes, const CheckedMetafile& layout, QSize picture, const QRect& part, RenderReport* report) {
    // Zeroed memory from the system is already transparent, and its pages
    // are only made when drawing touches them.
    const std::size_t bytesPerLine = std::size_t(part.width()) * 4;
    void* pixels = std::calloc(std::size_t(part.height()), bytesPerLine);
    if (!pixels) return QImage();
    QImage image(static_cast<uchar*>(pixels), part.width(), part.height(), qsizetype(bytesPerLine),
                 QImage::Format_ARGB32_Premultiplied, std::free, pixels);
    const int width = picture.width(), height = picture.height();
    const QRectF target(0, 0, width, height);
    const QRectF frame(QPointF(layout.frameLeft, layout.frameTop), QPointF(layout.frameRight, layout.frameBottom));
    QTransform toImage = RectToRect(frame, target);
    double decodedWhileMeasuring = 0;

    if (layout.kind == CheckedMetafile::Kind::Placeable) {
        // Windows turns a placeable metafile into an enhanced one whose frame
        // is the bounds of what it draws. Where a drawing spills out of its
        // bounding box (some writers put it elsewhere), that is what shows:
        // the drawn bounds fill the picture. A drawing inside its box keeps
        // the box, margins and all.
        Canvas measure(nullptr, toImage, picture, layout.unitsPerMmX, layout.unitsPerMmY, layout.objectSlots);
        PlayPlaceable(measure, bytes, layout);
        decodedWhileMeasuring = measure.DecodedBitmapPixels();
        const QRectF drawn = measure.MeasuredBounds();
        const double slack = std::max(1.0, 0.02 * std::max(width, height));
        const bool spills = drawn.left() < -slack || drawn.top() < -slack || drawn.right() > width + slack ||
                            drawn.bottom() > height + slack;
        if (spills && drawn.width() > 1e-6 && drawn.height() > 1e-6) toImage = toImage * RectToRect(drawn, target);
    }

    toImage *= QTransform::fromTranslate(-part.left(), -part.top());

    Canvas canvas(&image, toImage, image.size(), layout.unitsPerMmX, layout.unitsPerMmY, layout.objectSlots);
    try {
        if (layout.kind == CheckedMetafile::Kind::Placeable)
            PlayPlaceable(canvas, bytes, layout);
        else
            PlayEnhanced(canvas, bytes, layout);
    } catch (const std::bad_alloc&) {
        // Memory ran out inside a drawing step (a layer, a decoded bitmap):
        // what was drawn before stays, the rest is skipped.
    }
    if (report) {
        const WorkBudget& budget = canvas.Budget();
        *report = RenderReport{budget.Charged(), budget.Spent(), budget.Records(),
                               decodedWhileMeasuring + canvas.DecodedBitmapPixels()};
    }
    return image;
}

}  // namespace metafile
