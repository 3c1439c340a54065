#include "formats/Formats.h"

#include <memory>

#include "formats/bmp/BmpCodec.h"
#include "formats/ico/Icon.h"
#include "formats/jpeg/Jpeg.h"
#include "formats/metafile/Metafile.h"
#include "picture/Bitmap.h"
#include "picture/Picture.h"

namespace {
template <class T>
std::unique_ptr<TGraphic> Make() {
    return std::make_unique<T>();
}
}  // namespace

void RegisterPictureFormats() {
    InstallBitmapFileCodec({&ReadBmpFile, &WriteBmp});
    RegisterPictureFormat({"bmp", "Bitmaps", &Make<TBitmap>});
    RegisterPictureFormat({"ico", "Icons", &Make<TIcon>});
    RegisterPictureFormat({"emf", "Enhanced Metafiles", &Make<TMetafile>});
    RegisterPictureFormat({"wmf", "Metafiles", &Make<TMetafile>});
    RegisterPictureFormat({"jpg", "JPEG Image File", &Make<TJPEGImage>});
    RegisterPictureFormat({"jpeg", "JPEG Image File", &Make<TJPEGImage>});
}
