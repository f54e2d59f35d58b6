#pragma once
// One install at a time for the user, whichever Tarnvik starts it: an
// exclusive flock on one file in the user's runtime directory, held from an
// install's dispatch until its body has ended. A second install of this
// process is refused by the same lock, since flock locks belong to the open
// file, not to the process.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
        Turn(InstallLock& owner, UniqueFd fd, std::uint64_t number)
            : owner_(&owner), fd_(std::move(fd)), number_(number) {}
        Turn(Turn&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), fd_(std::move(other.fd_)), number_(other.number_) {}
        Turn& operator=(Turn&& other) noexcept {
            if (this != &other) {
                reset();
                owner_ = std::exchange(other.owner_, nullptr);
                fd_ = std::move(other.fd_);
                number_ = other.number_;
            }
            return *this;
        }
        ~Turn() { reset(); }

        bool held() const { return fd_.valid(); }
        // Lets go, keeping how the install ended for a page that waited for it.
        void end(const Result<void>& outcome);
        // Lets go; how the install ended is not known.
        void reset() { end(success()); }

    private:
        InstallLock* owner_ = nullptr;
        UniqueFd fd_;
        std::uint64_t number_ = 0;
    };

    // An install under way: this process's own (its command and last
    // progress text), or another Tarnvik's (both empty).
    struct Running {
        std::string command;
        std::string status;
    };

    explicit InstallLock(std::filesystem::path file) : file_(std::move(file)) {}
    // A lock without a place for its file: every take fails with `why`.
    explicit InstallLock(Error why) : unusable_(std::move(why.message)) {}

    // The lock of the user's installs: `tarnvik-install.lock` in
    // XDG_RUNTIME_DIR, else in a private directory of the temporary one.
    static InstallLock& user();

    // Never waits: `install_running_text` when another holds the lock, or the
    // reason the file could not be opened. `command` names what the turn is for.
    Result<Turn> take(std::string command);

    // The progress text of this process's install, for a page that asks later.
    void note_progress(std::string_view text);
    std::optional<Running> running() const;

    // The number of this process's install under way (0 for none), and the
    // refusal it ended with once it has: for a page that waited for its end.
    std::uint64_t running_here() const;
    std::optional<std::string> failure_of(std::uint64_t number) const;

    // Calls fn once nobody holds the lock, on a thread of its own (at once
    // when the file cannot be opened).
    void when_free(std::function<void()> fn) const;

    const std::filesystem::path& file() const { return file_; }

private:
    bool held_elsewhere() const;

    std::filesystem::path file_;
    std::string unusable_;
    mutable std::mutex mutex_;
    std::optional<Running> here_;
    std::uint64_t taken_ = 0;  // turns handed out, the number of the last
    std::uint64_t ended_ = 0;  // the number of the last turn that ended
    std::optional<std::string> ended_failure_;
};

// Where the user's lock lives: runtime_dir when it is an absolute path,
// otherwise "tarnvik-{uid}" in tmp_dir (TMPDIR, else "/tmp"), made private
// to the user. Fails when that directory is not the user's own.
Result<std::filesystem::path> install_lock_file(const char* runtime_dir, const char* tmp_dir, uid_t uid);

}  // namespace tarnvik
