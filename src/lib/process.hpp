#pragma once
// Child programs: started directly through PATH with an argument list (never
// a shell), SIGPIPE at its default in the child, and no descriptor of ours
// but its standard three. Errors carry only the system's description;
// callers put their own lead-in in front.
#include <sys/wait.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8.hpp"

namespace tarnvik::process {

enum class Input { Null, Inherit };
enum class Output {
    Capture,  // collected whole by run()
    Pipe,     // read end handed to the caller by spawn()
    Inherit,
    Discard,
};

struct Options {
    Input stdin_mode = Input::Null;
    Output stdout_mode = Output::Capture;
    Output stderr_mode = Output::Capture;
    // A session (and process group) of its own, so that signals sent to the
    // terminal's process group, its hang-up among them, do not reach it.
    bool new_session = false;
};

struct ExitStatus {
    int wait_status = 0;
    // A normal exit with code 0 and nothing else.
    bool success() const { return wait_status == 0; }
    bool exited() const { return WIFEXITED(wait_status); }
    int exit_code() const { return exited() ? WEXITSTATUS(wait_status) : -1; }
    bool signaled() const { return WIFSIGNALED(wait_status); }
    int signal() const { return signaled() ? WTERMSIG(wait_status) : 0; }
};

struct Captured {
    ExitStatus status;
    std::string out;  // raw bytes
    std::string err;  // raw bytes
};

class Child {
public:
    Child() = default;
    Child(pid_t pid, UniqueFd out, UniqueFd err) : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}
    // A moved-from child owns no process, so it can never wait for another one.
    Child(Child&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), out_(std::move(other.out_)), err_(std::move(other.err_)) {}
    Child& operator=(Child&& other) noexcept {
        pid_ = std::exchange(other.pid_, -1);
        out_ = std::move(other.out_);
        err_ = std::move(other.err_);
        return *this;
    }

    pid_t pid() const { return pid_; }
    // The read ends of Output::Pipe streams (invalid otherwise); take them to own them.
    UniqueFd& stdout_pipe() { return out_; }
    UniqueFd& stderr_pipe() { return err_; }

    // Waits for the child's end, retrying on EINTR. Once it has been reaped
    // (or the child was moved away) it fails instead of waiting again.
    Result<ExitStatus> wait();

private:
    pid_t pid_ = -1;
    UniqueFd out_;
    UniqueFd err_;
};

// Starts the program. Capture is treated as Pipe here.
Result<Child> spawn(const std::string& program, const std::vector<std::string>& args, const Options& options = {});

// Starts the program, reads both captured pipes at the same time until both
// close, then waits. The error is the description of a failed start or wait.
Result<Captured> run(const std::string& program, const std::vector<std::string>& args, const Options& options = {});

// Decodes bytes as UTF-8, each invalid sequence replaced by U+FFFD.
inline std::string decode_lossy(std::string_view bytes) { return decode_utf8_lossy(bytes); }
using tarnvik::is_valid_utf8;

// What a failed run is reported with: its standard error, or its standard
// output when standard error is empty (hyprctl writes its errors there),
// untrimmed and decoded as above.
std::string failure_text(const Captured& captured);

}  // namespace tarnvik::process
