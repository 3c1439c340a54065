#pragma once

#include <functional>
#include <span>
#include <vector>

#include <QImage>
#include <QRect>
#include <QRgb>

#include "formats/metafile/MetafileRegion.h"

// Painting spans of pixels into the picture, cut by a clip region: the one
// place where the player's fills, strokes and regions reach pixels.
namespace metafile {

// A binary raster operation (R2_BLACK = 1 to R2_WHITE = 16). Its code less
// one is its truth table: bit 3 is the result for a set pen bit over a set
// picture bit, bit 2 for pen over a clear bit, bit 1 for a clear pen bit
// over a set one, bit 0 for both clear. Each colour bit is combined alone.
inline constexpr int kR2CopyPen = 13;

// What spans are painted with.
struct Ink {
    enum class Kind { Solid, Hatch, Tile };
    Kind kind = Kind::Solid;
    QRgb color = 0xFF000000;  // the colour, or a hatch's lines
    int hatch = 0;            // HS_HORIZONTAL (0) to HS_DIAGCROSS (5)
    bool opaqueBackground = false;
    QRgb background = 0xFFFFFFFF;  // between a hatch's lines, when opaque
    QImage tile;                   // Format_ARGB32_Premultiplied, repeated from the picture's top-left corner
    int rop2 = kR2CopyPen;

    static Ink Solid(QRgb color, int rop2 = kR2CopyPen);
    // True when painting with it leaves every pixel as it was.
    bool PaintsNothing() const;
};

// A ternary raster operation (the DWORD of a blit; its bits 16 to 23 are
// the truth table: bit P*4 + S*2 + D is the result for pattern bit P, source
// bit S and picture bit D).
inline constexpr std::uint32_t kSrcCopy = 0x00CC0020;
// Whether the operation reads the source at all (PatBlt's operations
// do not); the binary operation of one that does not.
bool ReadsSource(std::uint32_t rop3);
int Rop2Of(std::uint32_t rop3);

// The 8 x 8 cell of a hatch style: bit 7 of row 0 is the cell's top-left
// pixel. The cells repeat from the picture's top-left corner.
std::span<const std::uint8_t, 8> HatchCell(int hatch);

class Raster {
public:
    // Paints into `target`, which must be Format_ARGB32_Premultiplied. A
    // pixel nothing was painted on yet (alpha 0) counts as white for the
    // raster operations that read the picture.
    explicit Raster(QImage& target);

    // The clip region, cut to the picture; null paints anywhere on it. The
    // region is not copied and must outlive its use here.
    void SetClip(const PixelRegion* clip) { clip_ = clip; }
    // Where painting can change pixels: the clip's bounds, or the picture.
    QRect Area() const;

    // Paints the spans on the rows [y0, y1), as far as the clip lets them.
    void Fill(int y0, int y1, std::span<const Span> spans, const Ink& ink);
    void Fill(const PixelRegion& region, const Ink& ink);
    // One run [x0, x1) of row y: the same as Fill, quicker for the short
    // runs of one-pixel lines.
    void FillRun(int y, int x0, int x1, const Ink& ink);

    // Paints each pixel of the spans in the colour `colourAt` gives it
    // (opaque RGB): gradients.
    void Shade(int y0, int y1, std::span<const Span> spans, const std::function<QRgb(int x, int y)>& colourAt);

    // `layer` (Format_ARGB32_Premultiplied) laid with its top-left corner at
    // `at`, over the picture, inside the clip: text drawn aside and put in.
    void Blend(const QImage& layer, QPoint at);
    // `layer`'s pixels combined with the picture's by a ternary raster
    // operation, the colour of `pattern` standing for the brush; pixels of the layer with
    // no alpha are not part of the bitmap and are left. A picture pixel
    // nothing was painted on stays so where the operation keeps the
    // picture as it is for that source pixel (the masks of AND, OR and XOR
    // blits); otherwise it counts as white for AND and as black for OR and
    // XOR, so that the bitmap shows.
    void Blit(const QImage& layer, QPoint at, std::uint32_t rop3, const Ink& pattern);

private:
    // Calls paint(y0, y1, pieces) with the parts of the spans on the rows
    // [y0, y1) inside the clip and the picture.
    template <class Paint>
    void ForEachPiece(int y0, int y1, std::span<const Span> spans, Paint&& paint);
    // Calls combine(picture pixel, layer pixel) for the layer's pixels with
    // alpha, laid at `at`, inside the clip and the picture.
    template <class Combine>
    void ForEachLayerPixel(const QImage& layer, QPoint at, Combine&& combine);
    void FillRow(int y, int x0, int x1, const Ink& ink);

    QImage& target_;
    const PixelRegion* clip_ = nullptr;
    std::vector<Span> pieces_;
};

}  // namespace metafile
