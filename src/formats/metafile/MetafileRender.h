#pragma once

#include <cstdint>
#include <span>

#include <QImage>

#include "formats/metafile/MetafileFormat.h"

namespace metafile {

class Canvas;

// Plays the records of a checked metafile (see ReadLayout) onto a canvas.
// Records that are unknown, short or contradictory are skipped; nothing here
// throws.
void PlayEnhanced(Canvas& canvas, std::span<const std::uint8_t> bytes, const Layout& layout);
void PlayPlaceable(Canvas& canvas, std::span<const std::uint8_t> bytes, const Layout& layout);

// Draws the metafile into a new premultiplied ARGB image of the given size
// (transparent where nothing is drawn), its frame stretched over the whole
// image. Returns a null image when the memory cannot be had.
QImage Render(std::span<const std::uint8_t> bytes, const Layout& layout, int width, int height);

}  // namespace metafile
