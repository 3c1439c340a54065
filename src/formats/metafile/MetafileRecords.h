#pragma once

#include <cstdint>

// The numbers metafile records carry: record types of both formats and the
// values of the device-context settings they name ([MS-EMF] 2.1, [MS-WMF]
// 2.1). The players and the canvas use these names, never the numbers.
namespace metafile {

// Enhanced metafile record types ([MS-EMF] 2.1.1): those played, and those
// skipped on purpose.
namespace emr {
enum : std::uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapperFlags = 16,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetRop2 = 20,
    kSetStretchBltMode = 21,
    kSetTextAlign = 22,
    kSetTextColor = 24,
    kSetBkColor = 25,
    kOffsetClipRgn = 26,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExtEx = 31,
    kScaleWindowExtEx = 32,
    kSaveDC = 33,
    kRestoreDC = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kAngleArc = 41,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kSelectPalette = 48,
    kCreatePalette = 49,
    kSetPaletteEntries = 50,
    kResizePalette = 51,
    kRealizePalette = 52,
    kLineTo = 54,
    kArcTo = 55,
    kPolyDraw = 56,
    kSetArcDirection = 57,
    kSetMiterLimit = 58,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kWidenPath = 66,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kComment = 70,
    kFillRgn = 71,
    kFrameRgn = 72,
    kInvertRgn = 73,
    kPaintRgn = 74,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kMaskBlt = 78,
    kPlgBlt = 79,
    kSetDIBitsToDevice = 80,
    kStretchDIBits = 81,
    kExtCreateFontIndirectW = 82,
    kExtTextOutA = 83,
    kExtTextOutW = 84,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kPolyDraw16 = 92,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
    kPolyTextOutA = 96,
    kPolyTextOutW = 97,
    kSetIcmMode = 98,
    kCreateColorSpace = 99,
    kSetColorSpace = 100,
    kDeleteColorSpace = 101,
    kGlsRecord = 102,
    kGlsBoundedRecord = 103,
    kPixelFormat = 104,
    kDrawEscape = 105,
    kExtEscape = 106,
    kSmallTextOut = 108,
    kForceUfiMapping = 109,
    kNamedEscape = 110,
    kColorCorrectPalette = 111,
    kSetIcmProfileA = 112,
    kSetIcmProfileW = 113,
    kAlphaBlend = 114,
    kTransparentBlt = 116,
    kGradientFill = 118,
    kSetLinkedUfis = 119,
    kColorMatchToTargetW = 121,
    kCreateColorSpaceW = 122,
};
}  // namespace emr

// Windows metafile record functions ([MS-WMF] 2.1.1.1): those played, and
// those skipped on purpose.
namespace wmr {
enum : std::uint16_t {
    kEof = 0x0000,
    kSaveDC = 0x001E,
    kRealizePalette = 0x0035,
    kSetPalEntries = 0x0037,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kSetRelAbs = 0x0105,
    kSetStretchBltMode = 0x0107,
    kRestoreDC = 0x0127,
    kInvertRegion = 0x012A,
    kPaintRegion = 0x012B,
    kResizePalette = 0x0139,
    kSelectClipRegion = 0x012C,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kOffsetClipRgn = 0x0220,
    kFillRegion = 0x0228,
    kSetMapperFlags = 0x0231,
    kSelectPalette = 0x0234,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kScaleViewportExt = 0x0412,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kFrameRegion = 0x0429,
    kAnimatePalette = 0x0436,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kEscape = 0x0626,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kBitBlt = 0x0922,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kStretchBlt = 0x0B23,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
};
}  // namespace wmr

// Mapping modes (MM_*).
namespace mapmode {
inline constexpr int kText = 1, kLoMetric = 2, kHiMetric = 3, kLoEnglish = 4, kHiEnglish = 5, kTwips = 6,
                     kIsotropic = 7, kAnisotropic = 8;
}

// Binary raster operations of pens and brushes (R2_*).
namespace rop2 {
inline constexpr int kBlack = 1, kNotCopyPen = 4, kNop = 11, kCopyPen = 13, kWhite = 16;
}

// Ternary raster operations of blits (the DWORD form).
namespace rop3 {
inline constexpr std::uint32_t kBlackness = 0x00000042, kNotSrcCopy = 0x00330008, kDstInvert = 0x00550009,
                               kPatInvert = 0x005A0049, kSrcInvert = 0x00660046, kSrcAnd = 0x008800C6,
                               kDestinationUnchanged = 0x00AA0029, kSrcCopy = 0x00CC0020, kSrcPaint = 0x00EE0086,
                               kWhiteness = 0x00FF0062;
}

// How a new region combines with the clip region (RGN_*).
namespace clipmode {
inline constexpr int kAnd = 1, kOr = 2, kXor = 3, kDiff = 4, kCopy = 5;
}

// Text alignment bits (TA_*); the horizontal and vertical parts are fields.
namespace textalign {
inline constexpr std::uint32_t kUpdateCp = 1, kRight = 2, kCenter = 6, kHorizontalMask = 6, kBottom = 8, kBaseline = 24,
                               kVerticalMask = 24;
}

// ExtTextOut options (ETO_*).
namespace eto {
inline constexpr std::uint32_t kOpaque = 0x0002, kClipped = 0x0004, kGlyphIndex = 0x0010, kNoRect = 0x0100,
                               kSmallChars = 0x0200, kPdy = 0x2000;
}

// Pen style: kind, end cap and join fields, and the geometric bit (PS_*).
namespace penstyle {
inline constexpr std::uint32_t kKindMask = 0x0F, kDash = 1, kDot = 2, kDashDot = 3, kDashDotDot = 4, kNull = 5,
                               kUserStyle = 7, kAlternate = 8;
inline constexpr std::uint32_t kCapMask = 0x0F00, kCapSquare = 0x0100, kCapFlat = 0x0200;
inline constexpr std::uint32_t kJoinMask = 0xF000, kJoinBevel = 0x1000, kJoinMiter = 0x2000;
inline constexpr std::uint32_t kGeometric = 0x10000;
}  // namespace penstyle

// Brush styles of LOGBRUSH (BS_*).
namespace brushstyle {
inline constexpr std::uint32_t kSolid = 0, kNull = 1, kHatched = 2, kPattern = 3;
}

// Stock objects, with the high bit that EMF sets on them cleared.
namespace stock {
inline constexpr std::uint32_t kHighBit = 0x80000000u;
inline constexpr std::uint32_t kWhiteBrush = 0, kLightGrayBrush = 1, kGrayBrush = 2, kDarkGrayBrush = 3,
                               kBlackBrush = 4, kNullBrush = 5, kWhitePen = 6, kBlackPen = 7, kNullPen = 8,
                               kOemFixedFont = 10, kAnsiFixedFont = 11, kAnsiVarFont = 12, kSystemFont = 13,
                               kDeviceDefaultFont = 14, kSystemFixedFont = 16, kDefaultGuiFont = 17, kDcBrush = 18,
                               kDcPen = 19;
}  // namespace stock

// Further device-context settings.
inline constexpr int kBkTransparent = 1, kBkOpaque = 2;     // background mode
inline constexpr int kFillAlternate = 1, kFillWinding = 2;  // polygon fill mode
inline constexpr int kStretchHalftone = 4;                  // stretch mode
inline constexpr int kArcClockwise = 2;                     // arc direction
inline constexpr std::uint32_t kDibRgbColors = 0;           // DIB colour table usage
// World transform changes (MWT_*).
namespace mwt {
inline constexpr std::uint32_t kIdentity = 1, kLeftMultiply = 2, kRightMultiply = 3, kSet = 4;
}
// Point types of PolyDraw (PT_*).
namespace polydraw {
inline constexpr std::uint8_t kCloseFigure = 1, kLineTo = 2, kBezierTo = 4, kMoveTo = 6;
}
// Gradient fill modes (GRADIENT_FILL_*).
namespace gradient {
inline constexpr std::uint32_t kRectHorizontal = 0, kRectVertical = 1, kTriangle = 2;
}

}  // namespace metafile
