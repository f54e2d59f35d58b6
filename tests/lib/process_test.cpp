/*
 * Exercises process::run and process::spawn through /bin/sh scripts: exit status decoding, capture
 * of both streams, standard descriptor handling, start failures, descriptor inheritance and
 * waiting. run returns either a Captured record (status, out, err) or an error text. run_sh covers
 * the usual case by recording a test failure instead of returning the error. Tests that change
 * process-wide state (closed descriptors, the SIGPIPE action, PATH) put it back before their first
 * assertion, so a failed ASSERT cannot leave it changed.
 */
#include "lib/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "lib/os_error.hpp"
#include "temp_env.hpp"

namespace tarnvik::process {
namespace {

using test::TempDir;

// When sh cannot start, it returns an empty Captured, so the caller's later expectations fail on
// default fields after the recorded failure.
Captured run_sh(const std::string& script, const Options& options = {}) {
    auto r = run("/bin/sh", {"-c", script}, options);
    if (!r) ADD_FAILURE() << "sh did not run: " << r.error();
    return r ? std::move(r).value() : Captured{};
}

TEST(ProcessRun, ExitStatusDecidesSuccess) {
    struct Case {
        const char* script;
        bool success;
        bool exited;
        int code;
        int signal;
    };
    // "kill $$" makes the shell signal itself. A signal death then reports exit_code -1, and a
    // normal exit reports signal 0.
    const Case cases[] = {
        {"exit 0", true, true, 0, 0},
        {"exit 7", false, true, 7, 0},
        {"kill -TERM $$", false, false, -1, SIGTERM},
        {"kill -KILL $$", false, false, -1, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ExitStatus st = run_sh(c.script).status;
        EXPECT_EQ(st.success(), c.success);
        EXPECT_EQ(st.exited(), c.exited);
        EXPECT_EQ(st.exit_code(), c.code);
        EXPECT_EQ(st.signal(), c.signal);
    }
}

TEST(ProcessRun, CapturesBothStreamsWholeAndRaw) {
    // The \377 byte is not valid UTF-8 and err ends in CRLF. Both come back byte for byte, so
    // captured output is neither decoded nor split.
    Captured c = run_sh("printf 'out\\n\\377'; printf 'err\\r\\n' >&2; exit 3");
    EXPECT_EQ(c.out, "out\n\xff");
    EXPECT_EQ(c.err, "err\r\n");
    EXPECT_EQ(c.status.exit_code(), 3);
}

// Reading one pipe to its end before the other would leave the child
// blocked on the full standard-error pipe for ever.
TEST(ProcessRun, ReadsBothPipesAtOnce) {
    // 400000 bytes on standard error is more than a default Linux pipe buffer holds. Expected
    // sizes: out 300000, err 400000 + 5 = 400005.
    Captured c = run_sh("head -c 400000 /dev/zero >&2; head -c 300000 /dev/zero; head -c 5 /dev/zero >&2");
    EXPECT_TRUE(c.status.success());
    EXPECT_EQ(c.out.size(), 300000u);
    EXPECT_EQ(c.err.size(), 400005u);
}

TEST(ProcessRun, StandardInputIsTheNullDevice) {
    // The read builtin meets end of file at once on the null device, so the script takes the else
    // branch.
    Captured c = run_sh("if read line; then echo got; else echo eof; fi");
    EXPECT_EQ(c.out, "eof\n");
}

TEST(ProcessRun, DiscardedOutputIsNotCaptured) {
    // Brace order is standard input, standard output, standard error.
    Captured c = run_sh("echo out; echo err >&2", {Input::Null, Output::Discard, Output::Capture});
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "err\n");
}

// With the parent's standard input and output closed, a pipe gets numbers
// 0 and 1; the child's redirections must not overwrite it.
TEST(ProcessRun, PipesSurviveClosedStandardDescriptors) {
    // Flushes pending test output while descriptor 1 is still the real standard output, so it does
    // not later go to a pipe that takes that number.
    std::fflush(stdout);
    // A descriptor that is already closed (dup fails) needs no saving.
    const int saved[2] = {::dup(0), ::dup(1)};
    for (int fd : {0, 1}) ::close(fd);
    auto discard = run("/bin/sh", {"-c", "echo out; echo err >&2"}, {Input::Null, Output::Discard, Output::Capture});
    auto both = run("/bin/sh", {"-c", "echo out; echo err >&2"});
    // Restores both descriptors before any ASSERT, because an ASSERT returns early and would leave
    // them closed for the remaining tests.
    for (int fd : {0, 1}) {
        if (saved[fd] < 0) continue;
        ::dup2(saved[fd], fd);
        ::close(saved[fd]);
    }
    ASSERT_TRUE(discard) << discard.error();
    EXPECT_EQ(discard.value().out, "");
    EXPECT_EQ(discard.value().err, "err\n");
    ASSERT_TRUE(both) << both.error();
    EXPECT_EQ(both.value().out, "out\n");
    EXPECT_EQ(both.value().err, "err\n");
}

// The parent ignores SIGPIPE; its children must not inherit that.
TEST(ProcessRun, ChildStartsWithSigpipeAtDefault) {
    // Ignored dispositions survive exec. If the child kept SIG_IGN, kill -PIPE would do nothing
    // and sh would exit 0, so a death by SIGPIPE shows the action was reset.
    struct sigaction ignore = {};
    struct sigaction old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old);
    ExitStatus st = run_sh("kill -PIPE $$; exit 0").status;
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_TRUE(st.signaled());
    EXPECT_EQ(st.signal(), SIGPIPE);
}

// A child in a session of its own leads it and its process group; by
// default it stays in ours.
TEST(ProcessRun, ANewSessionIsTheChildsOwn) {
    // In /proc/<pid>/stat the fifth and sixth fields are the process group and the session. The
    // read skips pid, comm, state and parent pid.
    const std::string ids = "read -r _ _ _ _ pgrp session _ < /proc/$$/stat; echo \"$$ $pgrp $session\"";
    Options own;
    own.new_session = true;
    std::istringstream apart(run_sh(ids, own).out);
    pid_t pid = 0, pgrp = 0, session = 0;
    apart >> pid >> pgrp >> session;
    EXPECT_EQ(pgrp, pid);
    EXPECT_EQ(session, pid);

    std::istringstream ours(run_sh(ids).out);
    ours >> pid >> pgrp >> session;
    // Without new_session the child shares the test process's group and session.
    EXPECT_EQ(pgrp, ::getpgrp());
    EXPECT_EQ(session, ::getsid(0));
}

TEST(ProcessRun, StartFailuresGiveTheSystemDescription) {
    TempDir dir;
    test::write_file(dir / "not-executable", "#!/bin/sh\nexit 0\n");
    // ScopedEnv restores the old PATH when the test ends.
    test::ScopedEnv path("PATH", dir.path().string());  // the machine's PATH may hold unsearchable entries
    struct Case {
        std::string program;
        int errnum;
    };
    // A bare name is searched in PATH, an absolute missing path gives ENOENT, and a file without
    // execute permission gives EACCES. os_error_text turns each errno into the expected message.
    const Case cases[] = {
        {"tarnvik-no-such-program-here", ENOENT},
        {(dir / "missing").string(), ENOENT},
        {(dir / "not-executable").string(), EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        auto r = run(c.program, {});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), os_error_text(c.errnum));
    }
}

TEST(ProcessRun, NulByteStartsNothing) {
    TempDir dir;
    const std::string marker = (dir / "started").string();
    // std::string(..., 3) keeps the embedded nul that a plain literal would cut. A nul in the
    // first or a later argument, or in the program name, must refuse the run. The marker file
    // stays absent only if no shell started.
    const std::vector<std::vector<std::string>> arg_lists = {
        {"-c", "echo > " + marker, std::string("a\0b", 3)},
        {std::string("-c\0", 3), "echo > " + marker},
    };
    for (const auto& args : arg_lists) {
        auto r = run("/bin/sh", args);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "nul byte found in provided data");
    }
    auto r = run(std::string("/bin/sh\0x", 9), {"-c", "echo > " + marker});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "nul byte found in provided data");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Descriptors of "N:target" records, one list per line of the file.
std::vector<std::vector<int>> listed_fds(const std::filesystem::path& file) {
    // One inner list per line, with the number before each colon parsed by std::stoi. A blank line
    // gives an empty list.
    std::vector<std::vector<int>> lists;
    std::istringstream lines(test::read_file(file));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<int>& fds = lists.emplace_back();
        for (std::string word; words >> word;) fds.push_back(std::stoi(word.substr(0, word.find(':'))));
    }
    return lists;
}

// Whatever the program holds open without close-on-exec (here on purpose; in
// the program a library's descriptor) stays out of every child, whatever its
// standard streams are.
TEST(ProcessRun, ChildrenGetTheStandardDescriptorsAndNothingElse) {
    TempDir dir;
    const auto list = dir / "fds";
    test::ScopedEnv out("LIST_FDS_OUT", list.string());
    // open without O_CLOEXEC, a dup2 copy at 250 (dup2 clears close-on-exec) and a plain pipe give
    // three inheritable descriptors, none of which may reach a child.
    UniqueFd held(::open("/dev/null", O_RDONLY));
    ASSERT_TRUE(held.valid());
    UniqueFd high(::dup2(held.get(), 250));
    ASSERT_EQ(high.get(), 250);
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    UniqueFd pipe_r(p[0]), pipe_w(p[1]);

    const Options cases[] = {
        {Input::Null, Output::Capture, Output::Capture},
        {Input::Inherit, Output::Inherit, Output::Inherit},
        {Input::Null, Output::Discard, Output::Discard},
        {Input::Inherit, Output::Pipe, Output::Capture},
    };
    for (const Options& o : cases) {
        // Each run of TARNVIK_LIST_FDS is expected to append one line to the file named in
        // LIST_FDS_OUT, which the size check below relies on.
        auto r = run(TARNVIK_LIST_FDS, {}, o);
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r.value().status.success()) << r.value().err;
    }
    const auto lists = listed_fds(list);
    ASSERT_EQ(lists.size(), std::size(cases)) << test::read_file(list);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_FALSE(lists[i].empty());
        // Any number above 2 means a descriptor leaked into the child.
        for (int fd : lists[i]) EXPECT_LE(fd, 2) << test::read_file(list);
    }
    // The captured streams still arrive (the null device for standard input).
    const auto first = lists[0];
    // The first case is Null, Capture, Capture, so its child must see exactly 0, 1 and 2.
    EXPECT_EQ(first, (std::vector<int>{0, 1, 2}));
}

TEST(ProcessSpawn, PipeHandsTheReadEndToTheCaller) {
    // With Output::Pipe the read end goes to the caller through stdout_pipe. The discarded error
    // stream gets no pipe.
    auto child = spawn("/bin/sh", {"-c", "printf hello; exit 4"}, {Input::Null, Output::Pipe, Output::Discard});
    ASSERT_TRUE(child) << child.error();
    ASSERT_TRUE(child.value().stdout_pipe().valid());
    EXPECT_FALSE(child.value().stderr_pipe().valid());
    std::string got;
    char buf[64];
    ssize_t n;
    while ((n = ::read(child.value().stdout_pipe().get(), buf, sizeof buf)) > 0) got.append(buf, n);
    EXPECT_EQ(got, "hello");
    auto st = child.value().wait();
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st.value().exit_code(), 4);
}

// A child that was already reaped, or moved away, must not wait for some
// other child of the process (waitpid(-1)) and steal its status.
TEST(ProcessSpawn, WaitNeverReapsAnotherChild) {
    const Options quiet{Input::Null, Output::Discard, Output::Discard};
    auto first = spawn("/bin/sh", {"-c", "exit 0"}, quiet);
    ASSERT_TRUE(first);
    // The move leaves first.value() empty. Its wait must fail with ECHILD instead of reaping the
    // other child, whose exit 9 is checked below.
    Child holder = std::move(first.value());
    auto other = spawn("/bin/sh", {"-c", "exit 9"}, quiet);
    ASSERT_TRUE(other);

    auto moved_from = first.value().wait();
    ASSERT_FALSE(moved_from);
    EXPECT_EQ(moved_from.error(), os_error_text(ECHILD));
    auto st = holder.wait();
    ASSERT_TRUE(st) << st.error();
    EXPECT_TRUE(st.value().success());
    // A second wait on a reaped child fails too.
    EXPECT_FALSE(holder.wait());

    auto other_st = other.value().wait();
    ASSERT_TRUE(other_st) << other_st.error();
    EXPECT_EQ(other_st.value().exit_code(), 9);
}

// Some programs (hyprctl among them) write their errors to standard output.
TEST(ProcessFailureText, StandardErrorElseStandardOutput) {
    struct Case {
        const char* name;
        std::string out;
        std::string err;
        std::string text;
    };
    const Case cases[] = {
        {"both", "partial answer\n", "the error\n", "the error\n"},
        {"only standard output", "  not set!\n\n", "", "  not set!\n\n"},
        {"only standard error", "", "\tthe error", "\tthe error"},
        {"blank standard error still wins", "the output", " ", " "},
        {"neither", "", "", ""},
        {"invalid UTF-8 on standard output", "a\377b", "", "a\357\277\275b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ExitStatus{1 << 8} is a raw wait status meaning exit code 1. Non-empty standard error
        // wins even when blank; otherwise standard output is used, with invalid UTF-8 replaced by
        // U+FFFD (EF BF BD).
        EXPECT_EQ(failure_text({ExitStatus{1 << 8}, c.out, c.err}), c.text);
    }
}

}  // namespace
}  // namespace tarnvik::process
