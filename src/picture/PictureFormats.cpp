#include "picture/PictureFormats.h"

#include <algorithm>
#include <cctype>

#include "picture/Exceptions.h"

namespace {
std::span<const PictureFormat> formatTable;
}  // namespace

void SetPictureFormats(std::span<const PictureFormat> table) { formatTable = table; }

const PictureFormat* FormatOfExtension(const std::string& extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const PictureFormat& format : formatTable)
        if (lower == format.extension) return &format;
    return nullptr;
}

const PictureFormat& BitmapFileFormat() {
    for (const PictureFormat& format : formatTable)
        if (format.readBitmap && format.writeBitmap) return format;
    throw EInvalidOperation("No file format is registered for bitmaps");
}

std::string ExtensionOf(const std::string& fileName) {
    const auto slash = fileName.find_last_of('/');
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    return dot == std::string::npos ? std::string() : base.substr(dot + 1);
}
