// Feeds arbitrary bytes to the icon reader and draws whatever it accepts.
// Seed it with the icons under tests/data/ico.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/Exceptions.h"
#include "picture/PictureFiles.h"
#include "formats/ico/Icon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TIcon icon;
    try {
        icon.LoadFromBytes(CopyFileBytes(std::span<const std::uint8_t>(data, size)));
    } catch (const EInvalidGraphic&) {
        return 0;
    }
    std::vector<std::uint32_t> target(std::size_t(icon.Width()) * std::size_t(icon.Height()));
    icon.Paint(TRect{0, 0, icon.Width(), icon.Height()}, ArgbTarget{target.data(), icon.Width()});
    return 0;
}
