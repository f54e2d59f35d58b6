/*
 * Picks the update's temporary work area and fills it. temp_directory resolves TMPDIR or /tmp to a
 * path; work_directory names a fixed subdirectory in it; prepare_work_directory clears and
 * recreates that directory; write_new_file puts bytes into a file there. Each failing step returns
 * an os_error message built from the errno or error_code value.
 */
#include "update/workdir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lib/os_error.hpp"
#include "lib/text_file.hpp"
#include "lib/unique_fd.hpp"

namespace tarnvik::update {

namespace fs = std::filesystem;

fs::path temp_directory() {
    const char* env = std::getenv("TMPDIR");
    // Unset gives /tmp; set but empty gives ".", so an empty value still names a directory.
    fs::path dir = env ? fs::path(*env ? env : ".") : fs::path("/tmp");
    std::error_code ec;
    fs::path absolute = fs::absolute(dir, ec);
    // If absolute() fails, a leading "./" keeps a relative value from starting with '-'.
    return ec ? fs::path(".") / dir : absolute;
}

fs::path work_directory() { return temp_directory() / "tarnvik_update"; }

Result<void> prepare_work_directory(const fs::path& dir) {
    std::error_code ec;
    // symlink_status does not follow a link, so a link at dir is judged and removed as the link
    // itself. A missing dir sets ec with type not_found, and that is the only error let through.
    fs::file_status st = fs::symlink_status(dir, ec);
    if (ec && st.type() != fs::file_type::not_found)
        return make_error(os_error("Failed to clean temp dir", ec.value()));
    if (fs::exists(st)) {
        fs::remove_all(dir, ec);
        if (ec) return make_error(os_error("Failed to clean temp dir", ec.value()));
    }
    if (dir.has_parent_path()) {
        fs::create_directories(dir.parent_path(), ec);
        if (ec) return make_error(os_error("Failed to create temp dir", ec.value()));
    }
    // mkdir fails with EEXIST if anything appeared at dir after the removal; 0777 is narrowed by
    // the umask.
    if (::mkdir(dir.c_str(), 0777) != 0) return make_error(os_error("Failed to create temp dir", errno));
    return success();
}

Result<void> write_new_file(const fs::path& file, std::string_view bytes) {
    // O_NOFOLLOW makes open fail when the last component is a link, and O_CLOEXEC keeps the
    // descriptor out of child programs.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.valid()) return make_error(os_error("Failed to create temp file", errno));
    if (int err = write_all(fd.get(), bytes)) return make_error(os_error("Failed to write temp file", err));
    // Delayed write errors (a full disk on some file systems) show at close.
    if (int err = close_checked(fd)) return make_error(os_error("Failed to write temp file", err));
    return success();
}

}  // namespace tarnvik::update
