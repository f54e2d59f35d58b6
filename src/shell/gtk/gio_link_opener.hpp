#pragma once
#include <string>

#include "lib/result.hpp"

namespace tarnvik::shell {

// Opens the address with the desktop's default handler for its scheme.
Result<void> open_with_default_browser(const std::string& url);

}  // namespace tarnvik::shell
