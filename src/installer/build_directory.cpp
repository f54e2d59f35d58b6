#include "installer/build_directory.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "lib/os_error.hpp"
#include "lib/process.hpp"

namespace tarnvik {

std::filesystem::path build_directory(const char* home) {
    std::filesystem::path base = (home && process::is_valid_utf8(home)) ? home : "/tmp";
    return base / ".cache/tarnvik-build";
}

namespace {

bool is_existing_dir(const std::filesystem::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// 0 or the errno of the failing mkdir, so the caller reports the system's own error.
int make_dirs(const std::filesystem::path& dir) {
    if (dir.empty()) return 0;
    if (::mkdir(dir.c_str(), 0777) == 0) return 0;
    int err = errno;
    if (err == ENOENT && dir.has_parent_path() && dir.parent_path() != dir) {
        if (int parent = make_dirs(dir.parent_path())) return parent;
        if (::mkdir(dir.c_str(), 0777) == 0) return 0;
        err = errno;
    }
    // Another creator may have won the race, or it was there all along.
    if (is_existing_dir(dir)) return 0;
    return err;
}

}  // namespace

Result<void> create_dir_all(const std::filesystem::path& dir) {
    if (int err = make_dirs(dir)) return make_error(os_error_text(err));
    return success();
}

}  // namespace tarnvik
