#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

// The objects metafile records create (pens, brushes, fonts, regions) and
// the table that holds them until a record selects or deletes them.
namespace metafile {

struct Pen {
    std::uint32_t style = 0;  // PS_* kind, end cap, join and PS_GEOMETRIC bits
    double width = 0;         // logical units; 0 draws one pixel wide
    QColor color = Qt::black;
    std::vector<double> dashes;  // PS_USERSTYLE lengths, logical units
};

struct Brush {
    enum class Kind { Solid, Null, Hatched, Pattern, Mono };
    Kind kind = Kind::Solid;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;  // Pattern: the tile; Mono: 1 = background, 0 = text colour
};

struct Font {
    int height = 0;  // logical; < 0 character height, > 0 cell height, 0 default
    int width = 0;
    int escapement = 0;  // tenths of a degree, counter-clockwise
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::uint8_t charset = 0;  // lfCharSet: which code page its 8-bit text is in
    QString face;
};

// A region in logical units (WMF regions, EMF region fills).
struct Region {
    std::vector<QRectF> rects;
};

struct Placeholder {};  // palettes and other objects that only take a slot

using Object = std::variant<std::monostate, Pen, Brush, Font, Region, Placeholder>;

// The object table of one playing. Enhanced metafiles name the slot of
// each object they create; Windows metafiles put it in the lowest free one.
// A slot outside the table is never stored, found or freed.
class ObjectTable {
public:
    explicit ObjectTable(std::size_t size);

    void Store(std::size_t slot, Object object);
    void StoreInLowestFreeSlot(Object object);
    void Delete(std::size_t slot);
    // Null when `slot` is outside the table.
    const Object* At(std::size_t slot) const;
    // The object in `slot` when it is a T, else null.
    template <class T>
    const T* Get(std::size_t slot) const {
        const Object* o = At(slot);
        return o ? std::get_if<T>(o) : nullptr;
    }

private:
    std::vector<Object> objects_;
    // Slots that were free when last looked at, lowest on top (a min-heap):
    // taking the lowest free slot costs a logarithm, not a walk of the table.
    std::vector<std::size_t> freeSlots_;
};

}  // namespace metafile
