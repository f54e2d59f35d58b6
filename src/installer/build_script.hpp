#pragma once
#include <string>
#include <string_view>

namespace tarnvik {

// The whole build script, embedded when the program is built. Its one
// placeholder, on the fourth line, takes the build directory.
extern const std::string_view BUILD_SCRIPT_TEMPLATE;

// `text` as one word the shell takes literally: in single quotes, each single
// quote inside written as '\''.
std::string shell_single_quote(std::string_view text);

// The template with the build directory filled in, quoted.
std::string render_build_script(std::string_view build_dir);

}  // namespace tarnvik
