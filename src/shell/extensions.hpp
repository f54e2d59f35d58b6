#pragma once
// The shell's four extensions, in the order they are registered.
#include <string_view>

#include "shell/shell_router.hpp"

namespace tarnvik::shell {

// Program start and link opening; only its link opening is granted.
Extension opener_extension();
Extension file_system_extension();
Extension dialog_extension();
Extension http_extension();

// Only http and https addresses are handed to the desktop's browser.
bool is_openable_url(std::string_view url);

}  // namespace tarnvik::shell
