#include "lib/install_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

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

void InstallLock::Turn::end(const Result<void>& outcome) {
    // Noted before the file is let go: a waiter wakes when it is.
    if (auto* owner = std::exchange(owner_, nullptr)) {
        std::lock_guard lock(owner->mutex_);
        owner->here_.reset();
        owner->ended_ = number_;
        owner->ended_failure_ = outcome ? std::nullopt : std::optional<std::string>(outcome.error());
    }
    fd_.reset();
}

Result<InstallLock::Turn> InstallLock::take(std::string command) {
    if (!unusable_.empty()) return make_error(unusable_);
    // Close-on-exec: a child that inherited it would hold the lock for as long as it ran.
    UniqueFd fd(::open(file_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return make_error(os_error("Failed to open the install lock", errno));
    for (;;) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return make_error(std::string(install_running_text));
        return make_error(os_error("Failed to take the install lock", errno));
    }
    std::lock_guard lock(mutex_);
    here_ = Running{std::move(command), ""};
    return Turn(*this, std::move(fd), ++taken_);
}

void InstallLock::note_progress(std::string_view text) {
    std::lock_guard lock(mutex_);
    if (here_) here_->status = std::string(text);
}

std::optional<InstallLock::Running> InstallLock::running() const {
    {
        std::lock_guard lock(mutex_);
        if (here_) return here_;
    }
    if (held_elsewhere()) return Running{};
    return std::nullopt;
}

std::uint64_t InstallLock::running_here() const {
    std::lock_guard lock(mutex_);
    return here_ ? taken_ : 0;
}

std::optional<std::string> InstallLock::failure_of(std::uint64_t number) const {
    std::lock_guard lock(mutex_);
    if (number == 0 || number != ended_) return std::nullopt;
    return ended_failure_;
}

// A shared lock, let go at once, is free exactly when no install holds the
// exclusive one; an install that starts in that instant is refused once.
bool InstallLock::held_elsewhere() const {
    if (!unusable_.empty()) return false;
    UniqueFd fd(::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) return false;  // no file: nobody ever took it
    for (;;) {
        if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return false;
        if (errno != EINTR) return errno == EWOULDBLOCK;
    }
}

void InstallLock::when_free(std::function<void()> fn) const {
    UniqueFd fd(unusable_.empty() ? ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
    if (!fd.valid()) return fn();
    auto call = std::make_shared<std::function<void()>>(std::move(fn));
    try {
        // Blocks in flock until the holder lets go, whichever process it is.
        std::thread([fd = std::move(fd), call] {
            while (::flock(fd.get(), LOCK_SH) != 0 && errno == EINTR) {
            }
            ::flock(fd.get(), LOCK_UN);
            (*call)();
        }).detach();
    } catch (const std::system_error&) {
        (*call)();
    }
}

}  // namespace tarnvik
