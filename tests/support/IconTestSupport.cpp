/*
 * Loads an icon from bytes in memory and paints it at its own size into a new buffer.
 */
#include "support/IconTestSupport.h"

namespace icontest {

void Load(TIcon& icon, const std::vector<std::uint8_t>& bytes) { icon.LoadFromBytes(CopyFileBytes(bytes)); }

std::vector<std::uint32_t> Render(const TIcon& icon) {
    // The fill value stays visible wherever Paint leaves a pixel unwritten.
    std::vector<std::uint32_t> out(std::size_t(icon.Width()) * std::size_t(icon.Height()), 0xDEADBEEF);
    icon.Paint(TRect{0, 0, icon.Width(), icon.Height()}, ArgbTarget{out.data(), icon.Width()});
    return out;
}

}  // namespace icontest
