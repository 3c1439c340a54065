#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QTransform>

#include "formats/metafile/MetafileObjects.h"
#include "formats/metafile/MetafilePath.h"
#include "formats/metafile/MetafileRecords.h"
#include "formats/metafile/MetafileRegion.h"

// The device context both metafile players draw through: what the records
// select and set, the mapping from their logical units to the device's, the
// clip, the path being recorded, and the states SaveDC keeps.
namespace metafile {

// What SaveDC saves and RestoreDC brings back.
struct DcState {
    // Mapping: the world transform, then the window onto the viewport.
    int mapMode = mapmode::kText;
    QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    QTransform world;
    // The selected objects.
    Pen pen;
    Brush brush;
    Font font;
    // Drawing attributes.
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = kBkOpaque;
    std::uint32_t textAlign = 0;
    int polyFillMode = kFillAlternate;
    int rop2 = rop2::kCopyPen;
    int stretchMode = 1;
    bool arcClockwise = false;
    double miterLimit = 10;
    QPointF position;                 // image coordinates
    std::optional<PixelRegion> clip;  // image pixels, cut to the picture; none: the whole picture
};

// The path recorded between BeginPath and EndPath, in image coordinates:
// GDI keeps path points in device units, so a transform changed inside the
// bracket does not move what is already there.
struct PathState {
    bool open = false;        // inside the bracket: figures go to the path
    bool figureOpen = false;  // the last figure goes on at the current position
    FigurePath figures;
    bool winding = false;  // widened: its outlines fill under the winding rule
};

class DeviceContext {
public:
    // Device units per millimetre, for the mapping modes of fixed size.
    DeviceContext(double unitsPerMmX, double unitsPerMmY);

    // Read by the canvas as it draws; the records change them through the
    // functions below (and the canvas, for the position, clip and path).
    DcState state;
    // Not part of the saved state: SaveDC and RestoreDC leave it as it is.
    PathState path;

    // Mapping. Extents count only in the two scalable modes, and never as
    // zero; a world transform out of reach of the rasteriser is ignored.
    void SetMapMode(int mode);
    void SetWindowOrg(QPointF p) { state.windowOrg = p; }
    void SetWindowExt(QPointF e);
    void SetViewportOrg(QPointF p) { state.viewportOrg = p; }
    void SetViewportExt(QPointF e);
    void OffsetWindowOrg(QPointF d) { SetWindowOrg(state.windowOrg + d); }
    void OffsetViewportOrg(QPointF d) { SetViewportOrg(state.viewportOrg + d); }
    void ScaleWindowExt(double xNum, double xDen, double yNum, double yDen);
    void ScaleViewportExt(double xNum, double xDen, double yNum, double yDen);
    void SetWorldTransform(const QTransform& t);
    void ModifyWorldTransform(const QTransform& t, std::uint32_t mode);
    // Logical units to the device's.
    QTransform LogicalToDevice() const { return state.world * PageTransform(); }

    // Attributes.
    void SetTextColor(QColor c) { state.textColor = c; }
    void SetBkColor(QColor c) { state.bkColor = c; }
    void SetBkMode(int m) { state.bkMode = m; }
    void SetTextAlign(std::uint32_t a) { state.textAlign = a; }
    void SetPolyFillMode(int m) { state.polyFillMode = m; }
    void SetRop2(int r) { state.rop2 = r; }
    void SetStretchMode(int m) { state.stretchMode = m; }
    void SetArcDirection(int d) { state.arcClockwise = d == kArcClockwise; }
    void SetMiterLimit(double m) { state.miterLimit = m; }
    // A stock pen, brush or font (stock::*, with or without the high bit).
    void SelectStock(std::uint32_t index);

    // Saved states, a bounded number of them. RestoreDC counts back from the
    // last when negative, from the first when positive, and ignores a state
    // that is not there.
    void SaveDC();
    void RestoreDC(int which);

private:
    QTransform PageTransform() const;

    double unitsPerMmX_, unitsPerMmY_;
    std::vector<DcState> saved_;
};

}  // namespace metafile
