/*
 * Fills the embedded build-script template with the build directory as one single-quoted shell
 * word.
 */
#include "installer/build_script.hpp"

namespace tarnvik {
namespace {
constexpr std::string_view build_dir_placeholder = "%BUILD_DIR%";
}

// For example, it's becomes 'it'\''s'.
std::string shell_single_quote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string render_build_script(std::string_view build_dir) {
    std::string script(BUILD_SCRIPT_TEMPLATE);
    // Only the first placeholder is replaced; without one, the template is returned unchanged.
    auto at = script.find(build_dir_placeholder);
    if (at != std::string::npos) script.replace(at, build_dir_placeholder.size(), shell_single_quote(build_dir));
    return script;
}

}  // namespace tarnvik
