#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "picture/Color.h"
#include "picture/PictureFiles.h"

// Half-open rectangle: Left <= x < Right, Top <= y < Bottom.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    TRect Intersect(const TRect& o) const;
    TRect Union(const TRect& o) const;  // an empty side is ignored
    bool operator==(const TRect&) const = default;
};

// Pixels for the screen: 0xAARRGGBB, premultiplied alpha, rows top first.
struct ArgbTarget {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;  // in pixels
};

class TBitmap;

// The base of everything a picture can hold: a bitmap, a JPEG image, an icon
// or a metafile.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }

    // Renders the part `area` (in the graphic's coordinates, inside its
    // bounds) into `target`, whose first pixel stands for area's top-left.
    virtual void Paint(const TRect& area, ArgbTarget target) const = 0;

    // Reads the graphic from the named file. A failure leaves this object
    // unusable, and the caller discards it.
    virtual void LoadFromFile(const std::string& name) = 0;

    // Writes the graphic in its own file format.
    virtual void SaveToSink(ByteSink& sink) const = 0;

    // Makes `target` hold this graphic's picture (TBitmap::Assign). Kinds
    // that cannot become a bitmap refuse with EInvalidOperation.
    virtual void AssignTo(TBitmap& target) const;

    // Called after every change, with the rectangle that changed.
    std::function<void(const TRect&)> OnChange;

protected:
    TGraphic() = default;
    void Changed(const TRect& area) const {
        if (OnChange && !area.IsEmpty()) OnChange(area);
    }
    // Everything may have changed, the size too.
    void Changed() const {
        if (OnChange) OnChange(kEverything);
    }

public:
    static constexpr TRect kEverything{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
};
