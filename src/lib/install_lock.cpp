#include "lib/install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "lib/os_error.hpp"

namespace tarnvik {
namespace {

constexpr const char* lock_name = "tarnvik-install.lock";

// A directory in a place everyone may write to is ours only if we made it
// or it is already ours and closed to others: someone else's, or a link to
// one, would let them hold the lock or swap the file.
Result<void> private_directory(const std::filesystem::path& dir, uid_t uid) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return make_error(os_error_text(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return make_error(os_error_text(errno));
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return make_error(dir.string() + " is not a private directory of this user");
    return success();
}

}  // namespace

Result<std::filesystem::path> install_lock_file(const char* runtime_dir, const char* tmp_dir, uid_t uid) {
    if (runtime_dir && runtime_dir[0] == '/') return std::filesystem::path(runtime_dir) / lock_name;
    const std::filesystem::path base = tmp_dir && tmp_dir[0] == '/' ? tmp_dir : "/tmp";
    const std::filesystem::path dir = base / ("tarnvik-" + std::to_string(uid));
    if (auto made = private_directory(dir, uid); !made) return make_error(made.error());
    return dir / lock_name;
}

InstallLock& InstallLock::user() {
    // Never destroyed, like the install count: installs may end while the process exits.
    static auto* lock = [] {
        auto file = install_lock_file(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), ::getuid());
        if (!file) return new InstallLock(make_error("Failed to open the install lock: " + file.error()));
        return new InstallLock(std::move(file).value());
    }();
    return *lock;
}

Result<InstallLock::Turn> InstallLock::take() const {
    if (!unusable_.empty()) return make_error(unusable_);
    // Close-on-exec: a child that inherited it would hold the lock for as long as it ran.
    UniqueFd fd(::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return make_error(os_error("Failed to open the install lock", errno));
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return Turn(std::move(fd));
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return make_error(std::string(install_running_text));
        return make_error(os_error("Failed to take the install lock", errno));
    }
}

}  // namespace tarnvik
