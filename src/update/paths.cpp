/*
 * Decides where the new executable is staged and whether its target lies below a system directory,
 * and reads the running executable's path from /proc/self/exe. Directory membership is compared by
 * whole path components, so a directory name that merely begins with a listed name does not count.
 */
#include "update/paths.hpp"

#include "lib/os_error.hpp"

namespace tarnvik::update {
namespace {

namespace fs = std::filesystem;

// Components as a path reader sees them: repeated and trailing slashes and
// "." in the middle carry no component of their own.
std::vector<fs::path> components(const fs::path& p) {
    std::vector<fs::path> parts;
    for (const auto& part : p) {
        // A trailing slash yields an empty final element, and "." after the first component adds
        // nothing, so "/usr/./bin/" gives "/", "usr", "bin". A leading "." is kept.
        if (part.empty() || (part == "." && !parts.empty())) continue;
        parts.push_back(part);
    }
    return parts;
}

bool starts_with(const fs::path& p, const fs::path& base) {
    auto whole = components(p), head = components(base);
    // Example: "/usrlocal/bin" against "/usr" compares "usrlocal" with "usr" and fails.
    if (head.size() > whole.size()) return false;
    for (std::size_t i = 0; i < head.size(); ++i)
        if (whole[i] != head[i]) return false;
    return true;
}

}  // namespace

std::vector<fs::path> default_system_directories() { return {"/usr", "/opt", "/bin"}; }

bool in_system_directory(const fs::path& exe, const std::vector<fs::path>& dirs) {
    for (const auto& dir : dirs)
        if (starts_with(exe, dir)) return true;
    return false;
}

fs::path staged_path(const fs::path& exe) {
    fs::path staged = exe;
    // Example: "/opt/t/tarnvik" gives "/opt/t/tarnvik.new", and "a.bin" gives "a.new".
    staged.replace_extension("new");
    return staged;
}

Result<std::filesystem::path> get_current_exe_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return make_error(os_error("Failed to get current executable path", ec.value()));
    return p;
}

}  // namespace tarnvik::update
