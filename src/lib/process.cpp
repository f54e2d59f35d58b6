#include "lib/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "lib/os_error.hpp"

extern char** environ;

namespace tarnvik::process {
namespace {

struct SpawnFileActions {
    posix_spawn_file_actions_t fa;
    SpawnFileActions() { posix_spawn_file_actions_init(&fa); }
    ~SpawnFileActions() { posix_spawn_file_actions_destroy(&fa); }
};

struct SpawnAttr {
    posix_spawnattr_t attr;
    SpawnAttr() { posix_spawnattr_init(&attr); }
    ~SpawnAttr() { posix_spawnattr_destroy(&attr); }
};

// Moves a descriptor above the standard three: when the parent runs with
// one of them closed a pipe end lands there, and the child's own redirection
// of 0, 1 and 2 would overwrite it.
Result<UniqueFd> above_standard(UniqueFd fd) {
    if (fd.get() > STDERR_FILENO) return fd;
    UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!moved.valid()) return make_error(os_error_text(errno));
    return moved;
}

Result<std::pair<UniqueFd, UniqueFd>> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return make_error(os_error_text(errno));
    UniqueFd read_end(fds[0]), write_end(fds[1]);
    auto r = above_standard(std::move(read_end));
    if (!r) return make_error(r.error());
    auto w = above_standard(std::move(write_end));
    if (!w) return make_error(w.error());
    return std::pair{std::move(r).value(), std::move(w).value()};
}

// Wires one output stream of the child; keeps the parent's read end.
Result<void> wire_output(SpawnFileActions& fa, Output mode, int target, UniqueFd& read_end, UniqueFd& write_end) {
    switch (mode) {
        case Output::Inherit: return success();
        case Output::Discard:
            if (int rc = posix_spawn_file_actions_addopen(&fa.fa, target, "/dev/null", O_WRONLY, 0))
                return make_error(os_error_text(rc));
            return success();
        case Output::Capture:
        case Output::Pipe: {
            auto p = make_pipe();
            if (!p) return make_error(p.error());
            read_end = std::move(p.value().first);
            write_end = std::move(p.value().second);
            if (int rc = posix_spawn_file_actions_adddup2(&fa.fa, write_end.get(), target))
                return make_error(os_error_text(rc));
            return success();
        }
    }
    return success();
}

}  // namespace

Result<ExitStatus> Child::wait() {
    // waitpid(-1) would reap some other child of the process.
    if (pid_ <= 0) return make_error(os_error_text(ECHILD));
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid_, &status, 0);
        if (r == pid_) break;
        if (r < 0 && errno == EINTR) continue;
        return make_error(os_error_text(errno));
    }
    pid_ = -1;
    return ExitStatus{status};
}

Result<Child> spawn(const std::string& program, const std::vector<std::string>& args, const Options& options) {
    if (program.find('\0') != std::string::npos) return make_error("nul byte found in provided data");
    for (const auto& a : args)
        if (a.find('\0') != std::string::npos) return make_error("nul byte found in provided data");

    SpawnFileActions fa;
    if (options.stdin_mode == Input::Null) {
        if (int rc = posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0))
            return make_error(os_error_text(rc));
    }

    UniqueFd out_r, out_w, err_r, err_w;
    if (auto r = wire_output(fa, options.stdout_mode, 1, out_r, out_w); !r) return make_error(r.error());
    if (auto r = wire_output(fa, options.stderr_mode, 2, err_r, err_w); !r) return make_error(r.error());

    // Only the three standard streams reach the child: anything else the
    // process holds open (a library's descriptor without close-on-exec, one
    // another thread is opening right now) is no business of a child's.
    if (int rc = posix_spawn_file_actions_addclosefrom_np(&fa.fa, STDERR_FILENO + 1))
        return make_error(os_error_text(rc));

    SpawnAttr attr;
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr.attr, &defaults);
    posix_spawnattr_setsigmask(&attr.attr, &empty);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.new_session) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr.attr, flags);

    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, program.c_str(), &fa.fa, &attr.attr, argv.data(), environ);
    if (rc != 0) return make_error(os_error_text(rc));
    // The parent's copies of the write ends close here, so the read ends see
    // end of file once the child and its descendants close theirs.
    return Child(pid, std::move(out_r), std::move(err_r));
}

Result<Captured> run(const std::string& program, const std::vector<std::string>& args, const Options& options) {
    auto child = spawn(program, args, options);
    if (!child) return make_error(child.error());
    Child& c = child.value();

    Captured captured;
    struct Stream {
        UniqueFd* fd;
        std::string* sink;
    };
    Stream streams[2] = {{&c.stdout_pipe(), &captured.out}, {&c.stderr_pipe(), &captured.err}};
    char buf[65536];
    for (;;) {
        pollfd pfds[2];
        Stream* map[2];
        nfds_t n = 0;
        for (auto& s : streams) {
            if (s.fd->valid()) {
                pfds[n] = {s.fd->get(), POLLIN, 0};
                map[n++] = &s;
            }
        }
        if (n == 0) break;
        int pr = ::poll(pfds, n, -1);
        if (pr < 0) {
            if (errno == EINTR) continue;
            // Closing our ends lets a child blocked on a full pipe finish, so
            // it can still be reaped.
            int poll_errno = errno;
            for (auto& s : streams) s.fd->reset();
            (void)c.wait();
            return make_error(os_error_text(poll_errno));
        }
        for (nfds_t k = 0; k < n; ++k) {
            if (!(pfds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
            ssize_t got = ::read(pfds[k].fd, buf, sizeof buf);
            if (got > 0)
                map[k]->sink->append(buf, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                map[k]->fd->reset();
        }
    }
    auto status = c.wait();
    if (!status) return make_error(status.error());
    captured.status = status.value();
    return captured;
}

std::string failure_text(const Captured& captured) {
    return decode_lossy(captured.err.empty() ? captured.out : captured.err);
}

}  // namespace tarnvik::process
