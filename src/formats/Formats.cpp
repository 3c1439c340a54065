#include "formats/Formats.h"

#include <memory>

#include "formats/bmp/BmpCodec.h"
#include "formats/ico/Icon.h"
#include "formats/jpeg/Jpeg.h"
#include "formats/metafile/Metafile.h"
#include "picture/Bitmap.h"
#include "picture/PictureFormats.h"

namespace {
template <class T>
std::unique_ptr<TGraphic> Make() {
    return std::make_unique<T>();
}

// Every format the program opens, by extension. The bitmap's row also says
// how bitmaps are read and saved.
const PictureFormat kFormats[] = {
    {.extension = "bmp", .make = &Make<TBitmap>, .readBitmap = &ReadBmpFile, .writeBitmap = &WriteBmp},
    {.extension = "ico", .make = &Make<TIcon>},
    {.extension = "emf", .make = &Make<TMetafile>},
    {.extension = "wmf", .make = &Make<TMetafile>},
    {.extension = "jpg", .make = &Make<TJPEGImage>},
    {.extension = "jpeg", .make = &Make<TJPEGImage>},
};
}  // namespace

void RegisterPictureFormats() { SetPictureFormats(kFormats); }
