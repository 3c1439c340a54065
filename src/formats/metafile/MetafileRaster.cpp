#include "formats/metafile/MetafileRaster.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace metafile {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u, kRgb = 0x00FFFFFFu;

// The cells, in the order of the hatch styles: horizontal, vertical,
// forward diagonal (\), backward diagonal (/), cross, diagonal cross.
constexpr std::array<std::array<std::uint8_t, 8>, 6> kHatchCells{{
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
}};

// Ternary truth tables of the blits whose mask trick needs the untouched
// picture to stand as black: SRCPAINT (OR) and SRCINVERT (XOR).
constexpr std::uint32_t kSrcPaintTable = 0xEE, kSrcInvertTable = 0x66;

// Each byte of a premultiplied pixel times k / 255, two bytes at a time,
// rounded.
std::uint32_t Scaled(std::uint32_t pixel, std::uint32_t k) {
    std::uint32_t rb = (pixel & 0xFF00FFu) * k, ag = (pixel >> 8 & 0xFF00FFu) * k;
    rb = ((rb + (rb >> 8 & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    ag = (ag + (ag >> 8 & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
    return rb | ag;
}

// GCC at -O2 stores a std::fill of pixels one at a time; a picture's
// background and a region's fill are rows of thousands. Past a short run the
// filled part is copied onto the rest, doubling, by the library's vector
// copy (MetafileFirstPaint).
void FillPixels(std::uint32_t* row, int count, std::uint32_t pixel) {
    constexpr int kShortRun = 32;
    const int first = std::min(count, kShortRun);
    std::fill(row, row + first, pixel);
    for (int done = first; done < count;) {
        const int copy = std::min(done, count - done);
        std::memcpy(row + done, row, std::size_t(copy) * sizeof *row);
        done += copy;
    }
}

int TruthTable(int rop2) { return (std::clamp(rop2, 1, 16) - 1) & 15; }

// The raster operation's result for pen colour p over picture colour d
// (24-bit colours).
std::uint32_t Combine(int table, std::uint32_t p, std::uint32_t d) {
    std::uint32_t out = 0;
    if (table & 8) out |= p & d;
    if (table & 4) out |= p & ~d;
    if (table & 2) out |= ~p & d;
    if (table & 1) out |= ~p & ~d;
    return out & kRgb;
}

// Whether the result depends on the picture at all: whether, for either
// pen bit, a set and a clear picture bit give different results.
bool ReadsPicture(int table) { return ((table >> 3) & 1) != ((table >> 2) & 1) || ((table >> 1) & 1) != (table & 1); }

std::uint32_t PictureColour(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0) return kRgb;
    if (alpha == 255) return pixel & kRgb;
    return qUnpremultiply(pixel) & kRgb;
}

}  // namespace

Ink Ink::Solid(QRgb color, int rop2) {
    Ink ink;
    ink.color = color;
    ink.rop2 = rop2;
    return ink;
}

bool Ink::PaintsNothing() const { return TruthTable(rop2) == 0b1010; }  // R2_NOP: the picture bit

std::span<const std::uint8_t, 8> HatchCell(int hatch) {
    return std::span<const std::uint8_t, 8>(kHatchCells[std::size_t(std::clamp(hatch, 0, 5))]);
}

Raster::Raster(QImage& target) : target_(target) {}

QRect Raster::Area() const {
    const QRect picture(0, 0, target_.width(), target_.height());
    return clip_ ? clip_->Bounds().intersected(picture) : picture;
}

template <class Paint>
void Raster::ForEachPiece(int y0, int y1, std::span<const Span> spans, Paint&& paint) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, target_.height());
    if (spans.empty() || y1 <= y0) return;
    const int width = target_.width();
    pieces_.clear();
    if (!clip_) {
        for (const Span& s : spans)
            if (std::max(s.x0, 0) < std::min(s.x1, width))
                pieces_.push_back(Span{std::max(s.x0, 0), std::min(s.x1, width)});
        return paint(y0, y1, std::span<const Span>(pieces_));
    }
    // The clip's bands that meet the rows: rectangles are in bands from the
    // top, so their bottoms never decrease.
    const QRect* rect = std::upper_bound(clip_->begin(), clip_->end(), y0,
                                         [](int y, const QRect& r) { return y < r.y() + r.height(); });
    while (rect != clip_->end() && rect->y() < y1) {
        const int top = rect->y(), bottom = rect->y() + rect->height();
        const QRect* bandEnd = rect;
        while (bandEnd != clip_->end() && bandEnd->y() == top) ++bandEnd;
        pieces_.clear();
        for (const Span& s : spans) {
            const QRect* r =
                std::upper_bound(rect, bandEnd, s.x0, [](int x, const QRect& c) { return x < c.x() + c.width(); });
            for (; r != bandEnd && r->x() < s.x1; ++r) {
                const int x0 = std::max({s.x0, r->x(), 0}), x1 = std::min({s.x1, r->x() + r->width(), width});
                if (x0 < x1) pieces_.push_back(Span{x0, x1});
            }
        }
        if (!pieces_.empty()) paint(std::max(y0, top), std::min(y1, bottom), std::span<const Span>(pieces_));
        rect = bandEnd;
    }
}

void Raster::Fill(int y0, int y1, std::span<const Span> spans, const Ink& ink) {
    if (ink.PaintsNothing()) return;
    ForEachPiece(y0, y1, spans, [&](int top, int bottom, std::span<const Span> pieces) {
        for (int y = top; y < bottom; ++y)
            for (const Span& p : pieces) FillRow(y, p.x0, p.x1, ink);
    });
}

void Raster::FillRun(int y, int x0, int x1, const Ink& ink) {
    if (y < 0 || y >= target_.height() || ink.PaintsNothing()) return;
    if (clip_) {
        const Span span{x0, x1};
        return Fill(y, y + 1, std::span<const Span>(&span, 1), ink);
    }
    x0 = std::max(x0, 0);
    x1 = std::min(x1, target_.width());
    if (x0 < x1) FillRow(y, x0, x1, ink);
}

void Raster::Fill(const PixelRegion& region, const Ink& ink) {
    std::vector<Span> spans;
    const QRect* r = region.begin();
    while (r != region.end()) {
        const int top = r->y(), bottom = r->y() + r->height();
        spans.clear();
        for (; r != region.end() && r->y() == top; ++r) spans.push_back(Span{r->x(), r->x() + r->width()});
        Fill(top, bottom, spans, ink);
    }
}

void Raster::FillRow(int y, int x0, int x1, const Ink& ink) {
    auto* row = reinterpret_cast<std::uint32_t*>(target_.scanLine(y));
    const int table = TruthTable(ink.rop2);
    const bool reads = ReadsPicture(table);
    if (ink.kind == Ink::Kind::Solid && !reads) {
        FillPixels(row + x0, x1 - x0, kOpaque | Combine(table, ink.color, 0));
        return;
    }
    const std::uint8_t cell = HatchCell(ink.hatch)[std::size_t(y & 7)];
    const bool tiled = ink.kind == Ink::Kind::Tile && !ink.tile.isNull();
    const auto* tileRow =
        tiled ? reinterpret_cast<const std::uint32_t*>(ink.tile.constScanLine(y % ink.tile.height())) : nullptr;
    const int tileWidth = tiled ? ink.tile.width() : 1;
    for (int x = x0; x < x1; ++x) {
        std::uint32_t pen = ink.color;
        if (ink.kind == Ink::Kind::Hatch && !(cell & (0x80u >> (x & 7)))) {
            if (!ink.opaqueBackground) continue;
            pen = ink.background;
        } else if (tiled) {
            pen = tileRow[x % tileWidth];
        }
        row[x] = kOpaque | Combine(table, pen, reads ? PictureColour(row[x]) : 0);
    }
}

void Raster::Shade(int y0, int y1, std::span<const Span> spans, const std::function<QRgb(int x, int y)>& colourAt) {
    ForEachPiece(y0, y1, spans, [&](int top, int bottom, std::span<const Span> pieces) {
        for (int y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(target_.scanLine(y));
            for (const Span& p : pieces)
                for (int x = p.x0; x < p.x1; ++x) row[x] = kOpaque | (colourAt(x, y) & kRgb);
        }
    });
}

template <class Combine>
void Raster::ForEachLayerPixel(const QImage& layer, QPoint at, Combine&& combine) {
    const Span columns[] = {{at.x(), at.x() + layer.width()}};
    ForEachPiece(at.y(), at.y() + layer.height(), columns, [&](int top, int bottom, std::span<const Span> pieces) {
        for (int y = top; y < bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(target_.scanLine(y));
            const auto* from = reinterpret_cast<const std::uint32_t*>(layer.constScanLine(y - at.y())) - at.x();
            for (const Span& p : pieces)
                for (int x = p.x0; x < p.x1; ++x)
                    if (from[x] >> 24 != 0) combine(row[x], from[x]);
        }
    });
}

void Raster::Blend(const QImage& layer, QPoint at) {
    ForEachLayerPixel(layer, at, [](std::uint32_t& picture, std::uint32_t s) {
        picture = s >> 24 == 255 ? s : s + Scaled(picture, 255 - (s >> 24));
    });
}

bool ReadsSource(std::uint32_t rop3) {
    const std::uint32_t t = rop3 >> 16 & 0xFF;
    // The results with the source bit set are bits 2, 3, 6 and 7.
    return ((t >> 2) & 0x33) != (t & 0x33);
}

int Rop2Of(std::uint32_t rop3) {
    const std::uint32_t t = rop3 >> 16 & 0xFF;
    // With the source bit clear: bit P*4 + D of the ternary table is bit
    // P*2 + D of the binary one.
    return int((t & 3) | (t >> 2 & 12)) + 1;
}

namespace {

// The ternary operation's result for pattern p, source s and picture d
// (24-bit colours).
std::uint32_t Combine3(std::uint32_t table, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < 8; ++i)
        if (table >> i & 1) out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return out & kRgb;
}

}  // namespace

void Raster::Blit(const QImage& layer, QPoint at, std::uint32_t rop3, const Ink& pattern) {
    const std::uint32_t table = rop3 >> 16 & 0xFF;
    const std::uint32_t pen = pattern.color & kRgb;
    // A picture never painted on stands as white for AND and as black for
    // the operations that add the source in (OR, XOR).
    const std::uint32_t unpainted = (table == kSrcPaintTable || table == kSrcInvertTable) ? 0 : kRgb;
    ForEachLayerPixel(layer, at, [&](std::uint32_t& picture, std::uint32_t source) {
        const std::uint32_t s = qUnpremultiply(source) & kRgb;
        if (picture >> 24 == 0) {
            if (Combine3(table, pen, s, 0) == 0 && Combine3(table, pen, s, kRgb) == kRgb) return;
            picture = kOpaque | Combine3(table, pen, s, unpainted);
        } else {
            picture = kOpaque | Combine3(table, pen, s, PictureColour(picture));
        }
    });
}

}  // namespace metafile
