#pragma once

// Helpers shared by the icon tests.

#include <cstdint>
#include <vector>

#include "formats/ico/Icon.h"

namespace icontest {

void Load(TIcon& icon, const std::vector<std::uint8_t>& bytes);

// The whole icon as the window would get it: premultiplied 0xAARRGGBB.
std::vector<std::uint32_t> Render(const TIcon& icon);

}  // namespace icontest
