#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "os_error.hpp"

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

Result<std::pair<UniqueFd, UniqueFd>> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return make_error(os_error_text(errno));
    return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Wires one output stream of the child; keeps the parent's read end.
Result<void> wire_output(SpawnFileActions& fa, Output mode, int target, UniqueFd& read_end, UniqueFd& write_end) {
    switch (mode) {
        case Output::Inherit: return success();
        case Output::Discard:
            posix_spawn_file_actions_addopen(&fa.fa, target, "/dev/null", O_WRONLY, 0);
            return success();
        case Output::Capture:
        case Output::Pipe: {
            auto p = make_pipe();
            if (!p) return make_error(p.error());
            read_end = std::move(p.value().first);
            write_end = std::move(p.value().second);
            posix_spawn_file_actions_adddup2(&fa.fa, write_end.get(), target);
            return success();
        }
    }
    return success();
}

void append_replacement(std::string& out) { out += "\xEF\xBF\xBD"; }

// Length of the valid UTF-8 sequence at s[i], or 0 with `bad` set to the
// length of the maximal invalid subpart to replace.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) { need = 2; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) need = 2;
    else if (c == 0xED) { need = 2; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) need = 2;
    else if (c == 0xF0) { need = 3; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) { need = 3; hi = 0x8F; }
    else return 0;
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) { bad = k; return 0; }
        unsigned char cc = b(i + k);
        unsigned char l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
        if (cc < l || cc > h) { bad = k; return 0; }
    }
    return need + 1;
}

}  // namespace

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad;
        std::size_t n = utf8_sequence(bytes, i, bad);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            append_replacement(out);
            i += bad;
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t bad;
        std::size_t n = utf8_sequence(bytes, i, bad);
        if (!n) return false;
        i += n;
    }
    return true;
}

Result<ExitStatus> Child::wait() {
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
    if (options.stdin_mode == Input::Null) posix_spawn_file_actions_addopen(&fa.fa, 0, "/dev/null", O_RDONLY, 0);

    UniqueFd out_r, out_w, err_r, err_w;
    if (auto r = wire_output(fa, options.stdout_mode, 1, out_r, out_w); !r) return make_error(r.error());
    if (auto r = wire_output(fa, options.stderr_mode, 2, err_r, err_w); !r) return make_error(r.error());

    SpawnAttr attr;
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr.attr, &defaults);
    posix_spawnattr_setsigmask(&attr.attr, &empty);
    posix_spawnattr_setflags(&attr.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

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
            break;
        }
        for (nfds_t k = 0; k < n; ++k) {
            if (!(pfds[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
            ssize_t got = ::read(pfds[k].fd, buf, sizeof buf);
            if (got > 0) map[k]->sink->append(buf, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR) map[k]->fd->reset();
        }
    }
    auto status = c.wait();
    if (!status) return make_error(status.error());
    captured.status = status.value();
    return captured;
}

}  // namespace tarnvik::process
