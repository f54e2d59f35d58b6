#pragma once
// One install at a time for the user, whichever Tarnvik starts it: an
// exclusive flock on one file in the user's runtime directory, held from an
// install's dispatch until its body has ended. A second install of this
// process is refused by the same lock, since flock locks belong to the open
// file, not to the process.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "lib/unique_fd.hpp"

namespace tarnvik {

// The refusal of an install while another runs.
inline constexpr std::string_view install_running_text =
    "Another installation is running. Start a new one once it has ended.";

class InstallLock {
public:
    // A held lock; released when destroyed or reset.
    class Turn {
    public:
        Turn() = default;
        explicit Turn(UniqueFd fd) : fd_(std::move(fd)) {}
        bool held() const { return fd_.valid(); }
        void reset() { fd_.reset(); }

    private:
        UniqueFd fd_;
    };

    explicit InstallLock(std::filesystem::path file) : file_(std::move(file)) {}
    // A lock without a place for its file: every take fails with `why`.
    explicit InstallLock(Error why) : unusable_(std::move(why.message)) {}

    // The lock of the user's installs: `tarnvik-install.lock` in
    // XDG_RUNTIME_DIR, else in a private directory of the temporary one.
    static InstallLock& user();

    // Never waits: `install_running_text` when another holds the lock, or the
    // reason the file could not be opened.
    Result<Turn> take() const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::string unusable_;
};

// Where the user's lock lives: runtime_dir when it is an absolute path,
// otherwise "tarnvik-{uid}" in tmp_dir (TMPDIR, else "/tmp"), made private
// to the user. Fails when that directory is not the user's own.
Result<std::filesystem::path> install_lock_file(const char* runtime_dir, const char* tmp_dir, uid_t uid);

}  // namespace tarnvik
