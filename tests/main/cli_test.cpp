// The executable as a process: exit status, standard output and standard error
// for a table of argument lists.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "main/console.hpp"

extern char** environ;

namespace {

const std::string kHelp =
    "Tarnvik v1.0.0 - Hyprland Configuration GUI\n"
    "\n"
    "Usage: tarnvik [OPTIONS]\n"
    "\n"
    "Options:\n"
    "  --update     Download and install the latest version\n"
    "               (use: sudo tarnvik --update)\n"
    "  --version    Print version information\n"
    "  --help       Print this help message\n"
    "\n"
    "Without arguments, starts the GUI application.\n";

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs the executable with stdout and stderr redirected to files (not a
// terminal), and without a display so the graphical start fails fast.
// `stdout_to` replaces the file for standard output (e.g. "/dev/full").
Outcome run_exe(const std::vector<std::string>& args, const std::string& stdout_to = "") {
    char dir_tmpl[] = "/tmp/tarnvik-cli-XXXXXX";
    std::string dir = mkdtemp(dir_tmpl);
    std::string out_path = stdout_to.empty() ? dir + "/out" : stdout_to, err_path = dir + "/err";

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        if (kv.rfind("DISPLAY=", 0) == 0 || kv.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        env_store.push_back(kv);
    }
    // Keep a failed self-update away from the network and the real executable.
    env_store.push_back("TMPDIR=" + dir);
    std::vector<char*> envp;
    for (auto& s : env_store) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string exe = TARNVIK_EXE;
    std::vector<std::string> argv_store = {exe};
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_store) argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid;
    Outcome o;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    if (stdout_to.empty()) o.out = slurp(out_path);
    o.err = slurp(err_path);
    std::filesystem::remove_all(dir);
    return o;
}

TEST(Cli, HelpAndVersion) {
    for (const char* arg : {"--help", "-h"}) {
        Outcome o = run_exe({arg});
        EXPECT_EQ(o.status, 0) << arg;
        EXPECT_EQ(o.out, kHelp) << arg;
        EXPECT_EQ(o.err, "") << arg;
    }
    for (const char* arg : {"--version", "-v", "-V"}) {
        Outcome o = run_exe({arg});
        EXPECT_EQ(o.status, 0) << arg;
        EXPECT_EQ(o.out.rfind("Tarnvik v1.0.0\nHyprland Configuration GUI\n", 0), 0u) << arg;
        EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 3) << arg;
        EXPECT_EQ(o.err, "") << arg;
    }
    // Only the first argument counts.
    Outcome o = run_exe({"--help", "--update"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, kHelp);
}

TEST(Cli, UnknownOptionsAreRefusedWithTheHelp) {
    const std::vector<std::string> unknown = {"-U", "--UPDATE", "--update=now", "--upd", "-", "--", "--Version", "-hv"};
    for (const auto& arg : unknown) {
        Outcome o = run_exe({arg, "--help"});
        EXPECT_EQ(o.status, 1) << arg;
        EXPECT_EQ(o.err, "Unknown option: " + arg + "\n") << arg;
        EXPECT_EQ(o.out, kHelp) << arg;
    }
    // Invalid UTF-8 is shown with U+FFFD and never crashes the program.
    Outcome o = run_exe({std::string("-\xff\xfe-x\xc3"), "\x80"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "Unknown option: -\xEF\xBF\xBD\xEF\xBF\xBD-x\xEF\xBF\xBD\n");
    EXPECT_EQ(o.out, kHelp);
}

TEST(Cli, NonOptionsStartTheApplication) {
    // Without a display the graphical start fails with 101 and a message on
    // standard error, and prints nothing on standard output.
    const std::vector<std::vector<std::string>> starts = {
        {}, {""}, {"gui"}, {"update"}, {"gui", "--help"}, {std::string("\xff")}};
    for (const auto& args : starts) {
        Outcome o = run_exe(args);
        std::string shown = args.empty() ? "<none>" : args[0];
        EXPECT_EQ(o.status, 101) << shown;
        EXPECT_EQ(o.out, "") << shown;
        EXPECT_FALSE(o.err.empty()) << shown;
    }
}

TEST(Cli, FailedUpdateEndsWithAnErrorLine) {
    for (const char* arg : {"--update", "-u"}) {
        Outcome o = run_exe({arg});
        EXPECT_EQ(o.status, 1) << arg;
        // The error line is the last one, with its escape codes although
        // standard output is a file.
        auto pos = o.out.rfind("\x1b[0;31m[ERROR]\x1b[0m ");
        ASSERT_NE(pos, std::string::npos) << o.out;
        EXPECT_EQ(o.out.back(), '\n');
        EXPECT_EQ(o.out.find('\n', pos), o.out.size() - 1);
        // The updater opens its libraries when it runs: it fails later.
        EXPECT_EQ(o.out.find("cannot load"), std::string::npos) << o.out;
    }
}

// As the GNU tools do: output that could not be written is a failure, said
// once on standard error.
TEST(Cli, OutputThatCannotBeWrittenEndsWithStatusOne) {
    const std::string full = "tarnvik: write error: No space left on device (os error 28)\n";
    struct Case {
        std::string arg;
        std::string err;
    };
    const Case cases[] = {
        {"--version", full},
        {"-v", full},
        {"--help", full},
        {"-h", full},
        {"--bogus", "Unknown option: --bogus\n" + full},
        {"--update", full},  // its status lines and its error line are lost
    };
    for (const Case& c : cases) {
        Outcome o = run_exe({c.arg}, "/dev/full");
        EXPECT_EQ(o.status, 1) << c.arg;
        EXPECT_EQ(o.err, c.err) << c.arg;
    }
}

TEST(Console, StatusLineIsOneWriteWithCodes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int saved = dup(1);
    dup2(fds[1], 1);
    tarnvik::print_colored("red", "[ERROR]", "Binary not found in update archive");
    tarnvik::print_colored("blue", "[*]", "x");
    tarnvik::print_colored("green", "[OK]", "");
    tarnvik::print_colored("yellow", "[!]", "w");
    tarnvik::print_colored("purple", "[?]", "m");
    dup2(saved, 1);
    close(saved);
    close(fds[1]);
    std::string got;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, n);
    close(fds[0]);
    EXPECT_EQ(got,
              "\x1b[0;31m[ERROR]\x1b[0m Binary not found in update archive\n"
              "\x1b[0;34m[*]\x1b[0m x\n"
              "\x1b[0;32m[OK]\x1b[0m \n"
              "\x1b[1;33m[!]\x1b[0m w\n"
              "\x1b[0m[?]\x1b[0m m\n");
}

}  // namespace
