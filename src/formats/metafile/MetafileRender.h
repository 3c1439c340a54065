#pragma once

#include <cstdint>
#include <span>

#include <QImage>

#include "formats/metafile/MetafileBudget.h"
#include "formats/metafile/MetafileFormat.h"

namespace metafile {

class Canvas;

// Plays the records of a checked metafile (see CheckMetafile) onto a canvas,
// until its work budget is spent. Records that are unknown, short or
// contradictory are skipped; nothing here throws.
void PlayEnhanced(Canvas& canvas, Bytes bytes, const CheckedMetafile& checked);
void PlayPlaceable(Canvas& canvas, Bytes bytes, const CheckedMetafile& checked);

// What one rendering cost: the work charged when drawing, whether the budget
// ran out (and the rest of the file was skipped), the records played and the
// pixels of embedded bitmaps decoded.
struct RenderReport {
    Work charged;
    bool budgetSpent = false;
    std::uint64_t records = 0;
    double decodedBitmapPixels = 0;
};

// Draws the metafile into a new premultiplied ARGB image of the given size
// (transparent where nothing is drawn), its frame stretched over the whole
// image. Returns a null image when the memory cannot be had.
QImage Render(Bytes bytes, const CheckedMetafile& checked, int width, int height, RenderReport* report = nullptr);
// The same for the pixels `part` of a picture of `picture` size only: the
// image is of the part's size, the drawing moved so that the part's top-left
// pixel is its first. The work budget is the part's.
QImage RenderPart(Bytes bytes, const CheckedMetafile& checked, QSize picture, const QRect& part,
                  RenderReport* report = nullptr);

}  // namespace metafile
