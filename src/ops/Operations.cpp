#include "ops/Operations.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "picture/Canvas.h"

namespace {

// Sums of three components are at most 765, where this equals s / 3.
inline std::uint32_t DivideBy3(std::uint32_t s) { return (s * 0xAAABu) >> 17; }

bool IsPlain32(const TBitmap& b) {
    const ChannelMasks& m = b.Format().masks;
    return b.BitCount() == 32 && m.red == 0x00FF0000 && m.green == 0x0000FF00 && m.blue == 0x000000FF;
}

void GrayRows24(TBitmap& b) {
    const int w = b.Width();
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const std::uint8_t g = std::uint8_t(DivideBy3(std::uint32_t(p[0]) + p[1] + p[2]));
            p[0] = p[1] = p[2] = g;
        }
    }
}

void GrayRows32(TBitmap& b) {
    const int w = b.Width();
    const std::uint8_t fourth = std::uint8_t(b.Format().masks.alpha >> 24);
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const std::uint8_t g = std::uint8_t(DivideBy3(std::uint32_t(p[0]) + p[1] + p[2]));
            p[0] = p[1] = p[2] = g;
            p[3] = fourth;
        }
    }
}

// Indexed and 16-bit pixels: every raw value maps to one raw value, so a
// table of them gives exactly the pixel-by-pixel result.
void GrayByTable(TBitmap& b) {
    const int bits = b.BitCount();
    const std::size_t n = std::size_t(1) << bits;
    std::vector<std::uint32_t> table(n);
    for (std::size_t raw = 0; raw < n; ++raw)
        table[raw] = b.Encode(GrayColor(GrayValue(b.Decode(std::uint32_t(raw)))));
    const int w = b.Width();
    if (bits == 8) {
        for (int y = 0; y < b.Height(); ++y) {
            std::uint8_t* p = b.ScanLine(y);
            for (int x = 0; x < w; ++x) p[x] = std::uint8_t(table[p[x]]);
        }
    } else if (bits == 16) {
        for (int y = 0; y < b.Height(); ++y) {
            std::uint8_t* p = b.ScanLine(y);
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = table[std::uint32_t(p[2 * x]) | (std::uint32_t(p[2 * x + 1]) << 8)];
                p[2 * x] = std::uint8_t(v);
                p[2 * x + 1] = std::uint8_t(v >> 8);
            }
        }
    } else {
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < w; ++x) b.SetRawPixel(x, y, table[b.RawPixel(x, y)]);
    }
}

void GrayGeneric(TBitmap& b) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            b.SetRawPixel(x, y, b.Encode(GrayColor(GrayValue(b.Decode(b.RawPixel(x, y))))));
}

}  // namespace

void ConvertToGrayPerPixel(PixelSurface& s) {
    const int w = s.Width(), h = s.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Write(x, y, GrayColor(GrayValue(s.Read(x, y))));
}

void ConvertToGray(PixelSurface& s) {
    if (s.Width() <= 0 || s.Height() <= 0) return;
    TBitmap* b = s.DirectBitmap();
    if (!b || b->Width() != s.Width() || b->Height() != s.Height()) {
        ConvertToGrayPerPixel(s);
        return;
    }
    if (b->BitCount() == 24) GrayRows24(*b);
    else if (IsPlain32(*b)) GrayRows32(*b);
    else if (b->BitCount() <= 16) GrayByTable(*b);
    else GrayGeneric(*b);
    b->Modified(TRect{0, 0, b->Width(), b->Height()});
}

void HighPassFilterPerPixel(PixelSurface& s) {
    const int w = s.Width(), h = s.Height();
    if (w < 3 || h < 3) return;
    for (int y = 1; y <= h - 2; ++y) {
        for (int x = 1; x <= w - 2; ++x) {
            int v = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int level = RedOf(s.Read(x + dx, y + dy));
                    v += (dx == 0 && dy == 0) ? 9 * level : -level;
                }
            s.Write(x, y, GrayColor(std::clamp(v, 0, 255)));
        }
    }
}

namespace {

// The filter over levels. What a written value reads back as depends on the
// bitmap (a colour table stores the nearest entry), so the caller supplies,
// for each result v, the raw value stored and the level it then reads as.
struct LevelTables {
    std::array<std::uint32_t, 256> storedRaw;
    std::array<std::uint8_t, 256> storedLevel;
};

LevelTables TablesFor(const TBitmap& b) {
    LevelTables t;
    for (int v = 0; v < 256; ++v) {
        t.storedRaw[v] = b.Encode(GrayColor(v));
        t.storedLevel[v] = RedOf(b.Decode(t.storedRaw[v]));
    }
    return t;
}

void ReadLevels(const TBitmap& b, int y, std::vector<int>& out) {
    const int w = b.Width();
    if (b.BitCount() == 24) {
        const std::uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < w; ++x) out[x] = p[3 * x + 2];
    } else {
        for (int x = 0; x < w; ++x) out[x] = RedOf(b.Decode(b.RawPixel(x, y)));
    }
}

void HighPassRows(TBitmap& b) {
    const int w = b.Width(), h = b.Height();
    const LevelTables t = TablesFor(b);
    // Row y-1 as it now reads (already filtered), row y and row y+1 as they
    // were.
    std::vector<int> above(w), here(w), below(w), written(w);
    ReadLevels(b, 0, above);
    ReadLevels(b, 1, here);
    for (int y = 1; y <= h - 2; ++y) {
        ReadLevels(b, y + 1, below);
        written[0] = here[0];
        written[w - 1] = here[w - 1];
        int left = here[0];
        for (int x = 1; x <= w - 2; ++x) {
            const int v = 9 * here[x] - (above[x - 1] + above[x] + above[x + 1] + left + here[x + 1] + below[x - 1] +
                                         below[x] + below[x + 1]);
            const int clamped = std::clamp(v, 0, 255);
            b.SetRawPixel(x, y, t.storedRaw[clamped]);
            left = written[x] = t.storedLevel[clamped];
        }
        std::swap(above, written);
        std::swap(here, below);
    }
}

}  // namespace

void HighPassFilter(PixelSurface& s) {
    const int w = s.Width(), h = s.Height();
    if (w < 3 || h < 3) return;
    TBitmap* b = s.DirectBitmap();
    if (!b || b->Width() != w || b->Height() != h) {
        HighPassFilterPerPixel(s);
        return;
    }
    HighPassRows(*b);
    b->Modified(TRect{1, 1, w - 1, h - 1});
}

std::string ElapsedText(std::uint32_t ms) {
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(ms / 60000), unsigned(ms / 1000 % 60));
    return text;
}

void ClearImage(ImageView& view) {
    TBitmap blank;
    blank.SetWidth(view.Width());
    blank.SetHeight(view.Height());
    view.Canvas()->Draw(0, 0, blank);
}
