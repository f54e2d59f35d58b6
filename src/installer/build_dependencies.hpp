#pragma once
#include <array>
#include <string_view>

namespace tarnvik {

// The Debian and Ubuntu packages a source build needs, in install order.
extern const std::array<std::string_view, 59> BUILD_DEPENDENCIES;

}  // namespace tarnvik
