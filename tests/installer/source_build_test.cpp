/*
 * Checks the Hyprland source build end to end against fake tools, along with the pure helpers it
 * relies on. The first tests call build_directory, shell_single_quote and render_build_script
 * directly. The rest use the SourceBuildTest fixture: build() runs the rendered script while the
 * fake programs on PATH log each call, calls() reads that log back, and calls_of filters it by
 * tool. Most tests compare the logged git, cmake and pkexec calls, the event log's progress,
 * stdout and stderr lines, and the files left on disk. Two parameterised suites sweep CMake
 * versions across the 3.30 threshold and setup failures against their exact error texts.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "installer/build_directory.hpp"
#include "installer/build_script.hpp"
#include "lib/unique_fd.hpp"
#include "support/source_build_env.hpp"

namespace tarnvik {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

// True when `needles` appear in `lines` in this order (others may lie between).
::testing::AssertionResult in_order(const Strings& lines, const Strings& needles) {
    // Each needle is searched for from just past the previous match, so a repeated needle needs a
    // separate occurrence: lines {"a","b","a"} pass {"a","a"} but fail {"b","b"}. An empty needle
    // matches a blank line.
    auto it = lines.begin();
    for (const auto& n : needles) {
        it = std::find(it, lines.end(), n);
        if (it == lines.end()) return ::testing::AssertionFailure() << "missing or out of order: \"" << n << "\"";
        ++it;
    }
    return ::testing::AssertionSuccess();
}

Strings args_of(const std::vector<Call>& calls) {
    Strings out;
    for (const auto& c : calls) {
        std::string line;
        // Joining with single spaces loses argument boundaries, so {"clone","--depth","1"} and
        // {"clone --depth","1"} both give "clone --depth 1". A call with no arguments gives an
        // empty string.
        for (const auto& a : c.args) line += (line.empty() ? "" : " ") + a;
        out.push_back(line);
    }
    return out;
}

TEST(BuildDirectory, FollowsHomeOrFallsBackToTmp) {
    struct Case {
        const char* home;
        const char* dir;
    };
    // A trailing slash on HOME does not double the separator. Unset HOME and the case after it put
    // the directory under /tmp, while an empty HOME yields a relative path.
    for (const auto& c :
         {Case{"/home/user", "/home/user/.cache/tarnvik-build"}, Case{"/home/user/", "/home/user/.cache/tarnvik-build"},
          Case{nullptr, "/tmp/.cache/tarnvik-build"}, Case{"/home/\xff\xfe", "/tmp/.cache/tarnvik-build"},
          Case{"", ".cache/tarnvik-build"}}) {
        EXPECT_EQ(build_directory(c.home).string(), c.dir) << (c.home ? c.home : "(unset)");
    }
}

TEST(BuildScript, QuotesTheDirectoryOnTheFourthLine) {
    // A quote is written by closing the quoted run, adding an escaped quote and reopening it, so
    // it's becomes 'it'\''s'. Every other character, $ and backquotes included, stays as is inside
    // the quotes.
    EXPECT_EQ(shell_single_quote(""), "''");
    EXPECT_EQ(shell_single_quote("/a b/$x`y`\\\"z\""), "'/a b/$x`y`\\\"z\"'");
    EXPECT_EQ(shell_single_quote("it's"), "'it'\\''s'");

    // The directory holds a quote, so the BUILD_DIR line shows that the rendered script applies
    // the same quoting to it.
    std::string script = render_build_script("/home/o'neil/.cache/tarnvik-build");
    std::istringstream in(script);
    Strings lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "#!/bin/bash");
    EXPECT_EQ(lines[1], "set -e");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "BUILD_DIR='/home/o'\\''neil/.cache/tarnvik-build'");
    EXPECT_EQ(lines[4], "cd \"$BUILD_DIR\"");
    // The script must use bare line feeds and end with exactly one: the last byte is a line feed
    // and the byte before it is not.
    EXPECT_EQ(script.find('\r'), std::string::npos);
    ASSERT_GE(script.size(), 2u);
    EXPECT_EQ(script.back(), '\n');
    EXPECT_NE(script[script.size() - 2], '\n') << "the script ends with more than one line feed";
    EXPECT_EQ(lines.back(), "echo \"You may need to log out and select Hyprland from your display manager.\"");
}

TEST_F(SourceBuildTest, FirstBuildClonesAndSecondBuildPulls) {
    auto first = std::make_shared<EventLog>();
    auto result = build(first);
    ASSERT_TRUE(result.ok()) << result.error();
    const std::string dir = build_dir().string();

    auto all = calls();
    Strings expected_git;
    // Each component is cloned shallowly into its own directory, and Hyprland is cloned last
    // together with its submodules.
    for (const auto& name : cmake_components)
        expected_git.push_back("clone --depth 1 " + repo(name) + " " + dir + "/" + name);
    expected_git.push_back("clone --recursive " + repo("Hyprland") + " " + dir + "/Hyprland");
    EXPECT_EQ(args_of(calls_of(all, "git")), expected_git);

    // Each component: configure and build in its checkout, install as superuser.
    Strings expected_pkexec, expected_cmake;
    for (const auto& name : cmake_components) {
        expected_pkexec.push_back("cmake --install " + dir + "/" + name + "/build");
        expected_pkexec.push_back("ldconfig");
    }
    expected_pkexec.push_back("cmake --install " + dir + "/Hyprland/build");
    EXPECT_EQ(args_of(calls_of(all, "pkexec")), expected_pkexec);
    // Eleven is one install and one ldconfig per component plus Hyprland's install, which means
    // five components.
    EXPECT_EQ(calls_of(all, "pkexec").size(), 11u);
    Strings checkouts, configured, built;
    for (const auto& name : cmake_components) checkouts.push_back(dir + "/" + name);
    checkouts.push_back(dir + "/Hyprland");
    // Configure and build calls are picked out by their first argument. Comparing their working
    // directories with checkouts shows that each checkout is configured and built once, in clone
    // order.
    for (const auto& c : calls_of(all, "cmake")) {
        if (c.args[0] == "-B") {
            EXPECT_EQ(c.args,
                      (Strings{"-B", "build", "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INSTALL_PREFIX=/usr/local"}));
            configured.push_back(c.cwd);
        }
        if (c.args[0] == "--build") {
            EXPECT_EQ(c.args, (Strings{"--build", "build", "-j4"}));
            built.push_back(c.cwd);
        }
        // bash and everything it runs read the application's own standard input.
        EXPECT_EQ(c.stdin_target, own_stdin());
    }
    EXPECT_EQ(configured, checkouts);
    EXPECT_EQ(built, checkouts);
    EXPECT_TRUE(calls_of(all, "pip3").empty()) << "CMake 3.31 is new enough";

    // The environment every build step sees.
    std::string env = read_file(log_.string() + ".env");
    // Each search is framed by line feeds, so the whole assignment must match, including the
    // trailing colons of the two search paths.
    EXPECT_NE(env.find("CC=/usr/bin/gcc-14\nCXX=/usr/bin/g++-14\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nPATH=" + home_.string() + "/.local/bin:" + bin_.string() + "\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nPKG_CONFIG_PATH=/usr/local/lib/pkgconfig:/usr/local/lib/x86_64-linux-gnu/pkgconfig:\n"),
              std::string::npos)
        << env;
    EXPECT_NE(env.find("\nLD_LIBRARY_PATH=/usr/local/lib:/usr/local/lib/x86_64-linux-gnu:\n"), std::string::npos)
        << env;

    // Progress receives only the start and success texts; everything the script prints arrives as
    // stdout lines.
    EXPECT_EQ(first->progress_texts(), (Strings{"Starting Hyprland build (this may take 10-15 minutes)...",
                                                "Hyprland built and installed successfully!"}));
    Strings out = first->stdout_lines();
    // The empty needles are the blank lines between sections, so a missing separator also fails
    // the check.
    EXPECT_TRUE(in_order(
        out, {"=== Building Hyprland and dependencies from source ===", "This will take 15-30 minutes...",
              "Using CMake version: cmake version 3.31.2", "", ">>> Building hyprwayland-scanner...",
              ">>> Installing hyprwayland-scanner (password required)...", "", ">>> Building aquamarine...", "",
              ">>> Building Hyprland (main compositor)...", ">>> Installing Hyprland (password required)...", "",
              "=== Hyprland installation complete! ===", "Installed version:", "Hyprland 0.99.0 (fake)", "",
              "You may need to log out and select Hyprland from your display manager."}));
    EXPECT_EQ(out.back(), "You may need to log out and select Hyprland from your display manager.");

    // CC names GCC by absolute path, so the fake gcc-14 on PATH is not the one asked.
    auto gcc = std::find_if(out.begin(), out.end(), [](auto& l) { return l.rfind("Using GCC: ", 0) == 0; });
    ASSERT_NE(gcc, out.end());
    EXPECT_EQ(gcc->find("(fake)"), std::string::npos);
    // Without a real gcc-14 the substitution fails, so the line keeps only its prefix and the
    // shell's complaint reaches stderr, yet the build goes on.
    if (!fs::exists("/usr/bin/gcc-14")) {
        // A failing substitution inside echo does not stop the script under set -e.
        EXPECT_EQ(*gcc, "Using GCC: ");
        Strings err = first->stderr_lines();
        EXPECT_TRUE(std::any_of(err.begin(), err.end(),
                                [](auto& l) { return l.find("/usr/bin/gcc-14") != std::string::npos; }));
    }

    // The script is written into the build directory, made executable and kept.
    fs::path script = build_dir() / "build-hyprland.sh";
    // The kept script must match a fresh rendering for the same directory byte for byte.
    EXPECT_EQ(read_file(script), render_build_script(dir));
    struct stat st;
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // Second build: the checkouts are there, so they are updated instead.
    std::size_t first_calls = all.size();
    auto second = std::make_shared<EventLog>();
    result = build(second);
    ASSERT_TRUE(result.ok()) << result.error();
    auto every_call = calls();
    std::vector<Call> again(every_call.begin() + static_cast<std::ptrdiff_t>(first_calls), every_call.end());
    auto git = calls_of(again, "git");
    // Seven is one pull per component, one pull for Hyprland and a submodule update there, in that
    // order.
    ASSERT_EQ(git.size(), 7u);
    for (std::size_t i = 0; i < cmake_components.size(); ++i) {
        EXPECT_EQ(git[i].args, Strings{"pull"});
        EXPECT_EQ(git[i].cwd, dir + "/" + cmake_components[i]);
    }
    EXPECT_EQ(git[5].args, Strings{"pull"});
    EXPECT_EQ(git[5].cwd, dir + "/Hyprland");
    EXPECT_EQ(git[6].args, (Strings{"submodule", "update", "--init", "--recursive"}));
    EXPECT_EQ(git[6].cwd, dir + "/Hyprland");
    // Installs run again on every build, so the pkexec count matches the first build's.
    EXPECT_EQ(calls_of(again, "pkexec").size(), 11u);
    EXPECT_EQ(second->progress_texts().back(), "Hyprland built and installed successfully!");
}

// version is what the fake cmake reports, major_minor is how the notice names it, and pip_step
// says whether a pip upgrade is expected.
struct CmakeCase {
    const char* version;
    const char* major_minor;
    bool pip_step;
};

// gtest uses this to print a parameter as its version in test messages.
void PrintTo(const CmakeCase& c, std::ostream* os) { *os << c.version; }

class CmakeThreshold : public SourceBuildTest, public ::testing::WithParamInterface<CmakeCase> {};

// The cases show the comparison is numeric per part: 3.9.1 is below 3.30 and gets pip even though
// "3.9" sorts after "3.30" as text, while 3.30.0 and 4.0 do not get pip.
TEST_P(CmakeThreshold, InstallsANewerCmakeWithPipBelow3_30) {
    env_.set("FAKE_CMAKE_VERSION", GetParam().version);
    auto log = std::make_shared<EventLog>();
    auto result = build(log);
    ASSERT_TRUE(result.ok()) << result.error();

    auto pip = calls_of(calls(), "pip3");
    std::string notice =
        std::string("CMake ") + GetParam().major_minor + " is too old. Installing CMake 3.30+ via pip...";
    Strings out = log->stdout_lines();
    if (GetParam().pip_step) {
        ASSERT_EQ(pip.size(), 1u);
        EXPECT_EQ(pip[0].args, (Strings{"install", "cmake", "--upgrade", "--break-system-packages"}));
        // The fake cmake keeps reporting the same version after the pip step, so the version line
        // after the notice still shows the parameter.
        EXPECT_TRUE(in_order(out, {"This will take 15-30 minutes...", notice,
                                   std::string("Using CMake version: cmake version ") + GetParam().version}));
    } else {
        EXPECT_TRUE(pip.empty());
        // Counting over all lines means the notice must be absent anywhere in the output, not just
        // out of order.
        EXPECT_EQ(std::count(out.begin(), out.end(), notice), 0);
    }
    EXPECT_EQ(calls_of(calls(), "pkexec").size(), 11u) << "pip runs as the user, not through pkexec";
}

INSTANTIATE_TEST_SUITE_P(Versions, CmakeThreshold,
                         ::testing::Values(CmakeCase{"3.29.6", "3.29", true}, CmakeCase{"3.30.0", "3.30", false},
                                           CmakeCase{"4.0", "4.0", false}, CmakeCase{"3.9.1", "3.9", true},
                                           CmakeCase{"2.8.12", "2.8", true}),
                         [](const auto& info) {
                             // Test names may not hold dots, so 3.29.6 becomes cmake_3_29_6.
                             std::string n = info.param.version;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return "cmake_" + n;
                         });

// With cmake gone, the version check is the first step to fail: only the two opening lines reach
// stdout, no success text is sent and nothing is cloned.
TEST_F(SourceBuildTest, WithoutCmakeTheScriptStopsAtTheVersionCheck) {
    remove_tool("cmake");
    auto log = std::make_shared<EventLog>();
    auto result = build(log);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Build failed - check the logs for details");
    EXPECT_EQ(log->progress_texts(), Strings{"Starting Hyprland build (this may take 10-15 minutes)..."});
    EXPECT_EQ(log->stdout_lines(),
              (Strings{"=== Building Hyprland and dependencies from source ===", "This will take 15-30 minutes..."}));
    Strings err = log->stderr_lines();
    EXPECT_TRUE(std::any_of(err.begin(), err.end(), [](auto& l) { return l.find("cmake") != std::string::npos; }))
        << "the shell's complaint should arrive as a [stderr] line";
    EXPECT_TRUE(calls_of(calls(), "git").empty());
}

TEST_F(SourceBuildTest, ARefusedAuthorisationStopsTheScript) {
    env_.set("FAKE_PKEXEC_REFUSE_AT", "3");  // hyprutils' install
    auto log = std::make_shared<EventLog>();
    auto result = build(log);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Build failed - check the logs for details");

    auto all = calls();
    // The refused call is the third, after hyprwayland-scanner's install and ldconfig, and only
    // the two clones made by then are logged.
    EXPECT_EQ(calls_of(all, "pkexec").size(), 3u);
    EXPECT_EQ(calls_of(all, "git").size(), 2u) << "nothing after hyprutils may run";
    EXPECT_EQ(log->progress_texts(), Strings{"Starting Hyprland build (this may take 10-15 minutes)..."});
    EXPECT_TRUE(in_order(log->stderr_lines(), {"Error executing command as another user: Not authorized"}));
    EXPECT_EQ(log->stdout_lines().back(), ">>> Installing hyprutils (password required)...");
}

TEST_F(SourceBuildTest, NoWorkingHyprlandAfterTheInstallIsAFailure) {
    // A real Hyprland at that path would still answer the version check after the fake is removed,
    // so this failure could not be produced here.
    if (fs::exists("/usr/local/bin/Hyprland")) GTEST_SKIP() << "a real Hyprland is installed here";
    remove_tool("Hyprland");
    auto log = std::make_shared<EventLog>();
    auto result = build(log);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Build failed - check the logs for details");
    EXPECT_EQ(calls_of(calls(), "pkexec").size(), 11u);
    // Every install ran, then the version line found no program, so the output ends at its heading
    // and the result is a failure.
    EXPECT_EQ(log->stdout_lines().back(), "Installed version:");
}

TEST_F(SourceBuildTest, AChmodWithoutEffectDoesNotMatter) {
    remove_tool("chmod");
    // The fake chmod only logs its call and leaves the mode as it was, so success shows the run
    // does not depend on chmod's effect.
    add_fake("chmod");
    auto log = std::make_shared<EventLog>();
    auto result = build(log);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(args_of(calls_of(calls(), "chmod")), Strings{"+x " + (build_dir() / "build-hyprland.sh").string()});
    // Unlike the build tools, chmod gets the null device rather than the application's standard
    // input.
    EXPECT_EQ(calls_of(calls(), "chmod")[0].stdin_target, "/dev/null");
    EXPECT_EQ(log->progress_texts().back(), "Hyprland built and installed successfully!");
}

// The script runs for many minutes and starts every tool of the build; none
// of them may hold what the program has open besides the standard three.
TEST_F(SourceBuildTest, TheScriptsToolsGetOnlyTheStandardDescriptors) {
    if (fs::exists("/usr/local/bin/Hyprland")) GTEST_SKIP() << "a real Hyprland is installed here";
    // The listing helper takes Hyprland's place, so the script's version check runs it and it
    // writes the descriptors it holds to this file.
    const fs::path list = tmp_.path() / "fds";
    env_.set("LIST_FDS_OUT", list.string());
    remove_tool("Hyprland");
    fs::create_symlink(TARNVIK_LIST_FDS, bin_ / "Hyprland");
    // A descriptor opened without O_CLOEXEC stays open across exec, so it would appear in the
    // listing if it were passed on.
    UniqueFd held(::open("/dev/null", O_RDONLY));  // inheritable, as a library's descriptor may be
    ASSERT_TRUE(held.valid());

    auto log = std::make_shared<EventLog>();
    auto result = build(log);
    ASSERT_TRUE(result.ok()) << result.error();
    const std::string listed = read_file(list);
    // A single line means the helper ran once. Each word starts with a descriptor number before a
    // colon, and only 0, 1 and 2 may appear.
    ASSERT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
    std::istringstream words(listed);
    Strings fds;
    for (std::string w; words >> w;) fds.push_back(w.substr(0, w.find(':')));
    EXPECT_EQ(fds, (Strings{"0", "1", "2"})) << listed;
}

// Blanks, both quotes, $, a backquote, a backslash and a line feed: the script
// works in exactly that directory and the shell runs or expands none of it.
TEST_F(SourceBuildTest, AHomeWithShellCharactersIsTakenLiterally) {
    // The path holds a line feed and command substitutions, so any unquoted use of it in the
    // script would split it or run pwned.
    fs::path home = tmp_.path() / "my home \"dq\" 'sq' $HOME $(pwned) `pwned` back\\slash\nnext";
    fs::create_directories(home);
    env_.set("HOME", home.string());
    const std::string dir = (home / ".cache/tarnvik-build").string();

    auto log = std::make_shared<EventLog>();
    auto result = build(log);
    ASSERT_TRUE(result.ok()) << result.error();

    auto all = calls();
    EXPECT_TRUE(calls_of(all, "pwned").empty()) << "part of the directory was run";
    auto git = calls_of(all, "git");
    // A first build makes six clones: five components and Hyprland.
    ASSERT_EQ(git.size(), 6u);
    EXPECT_EQ(git[0].args.back(), dir + "/hyprwayland-scanner");
    EXPECT_EQ(git[5].args.back(), dir + "/Hyprland");
    for (const auto& c : calls_of(all, "cmake")) {
        if (c.args[0] == "-B") {
            EXPECT_EQ(c.cwd.rfind(dir + "/", 0), 0u) << c.cwd;
        }
    }
    EXPECT_EQ(calls_of(all, "pkexec").back().args, (Strings{"cmake", "--install", dir + "/Hyprland/build"}));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "build-hyprland.sh"));
    EXPECT_TRUE(fs::is_directory(fs::path(dir) / "Hyprland"));
}

// A build directory someone else can change is refused before the script is
// written or anything runs (the script runs pkexec).
TEST_F(SourceBuildTest, ABuildDirectoryOthersCanChangeIsRefusedBeforeAnythingRuns) {
    // needs_root marks the chown case, which an ordinary user cannot set up, so it is skipped for
    // one.
    struct Case {
        const char* name;
        const char* refused;  // relative to HOME
        std::function<void()> setup;
        const char* why;
        bool needs_root;
    };
    const fs::path cache = home_ / ".cache";
    const Case cases[] = {
        {"build dir writable by all", ".cache/tarnvik-build",
         [&] {
             fs::create_directories(build_dir());
             fs::permissions(build_dir(), fs::perms::all);
         },
         " is writable by other users", false},
        {"cache writable by all", ".cache",
         [&] {
             fs::create_directories(cache);
             // The sticky bit does not make a world-writable cache acceptable, and the refusal
             // names .cache itself.
             fs::permissions(cache, fs::perms::all | fs::perms::sticky_bit);
         },
         " is writable by other users", false},
        {"build dir of another user", ".cache/tarnvik-build",
         [&] {
             fs::create_directories(build_dir());
             ASSERT_EQ(::chown(build_dir().c_str(), 65534, 65534), 0);
         },
         " is owned by another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && ::geteuid() != 0) continue;
        // Each case starts from a missing .cache, so directories and modes from an earlier case do
        // not carry over.
        fs::remove_all(cache);
        c.setup();
        const fs::path script = build_dir() / "build-hyprland.sh";
        const bool dir_there = fs::exists(build_dir());
        // Where the directory exists, a planted script shows that a refused build neither runs it
        // nor rewrites it.
        if (dir_there) write_file(script, "#!/bin/bash\npwned\n");  // planted by whoever can write there

        auto log = std::make_shared<EventLog>();
        auto result = build(log);
        ASSERT_FALSE(result.ok());
        // The error names the refused path under HOME followed by the reason, for example
        // HOME/.cache plus " is writable by other users".
        EXPECT_EQ(result.error(), "Failed to create build dir: " + (home_ / c.refused).string() + c.why);
        EXPECT_TRUE(log->progress_texts().empty());
        EXPECT_TRUE(log->log_texts().empty());
        // An empty call log means the check comes before bash, git or pkexec starts.
        EXPECT_TRUE(calls().empty());
        if (dir_there)
            EXPECT_EQ(read_file(script), "#!/bin/bash\npwned\n");
        else
            EXPECT_FALSE(fs::exists(build_dir()));
    }
}

// Whatever stands at the script's path is replaced by a new file of the
// user's that only the user can change; nothing it pointed to is written.
TEST_F(SourceBuildTest, TheScriptIsANewFileWhateverStoodAtItsPath) {
    const fs::path script = build_dir() / "build-hyprland.sh";
    const fs::path users_file = home_ / "notes.txt";
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"a link to a file of the user's", [&] { fs::create_symlink(users_file, script); }},
        {"a hard link to a file of the user's", [&] { fs::create_hard_link(users_file, script); }},
        {"a dangling link", [&] { fs::create_symlink(home_ / "created-through-the-link", script); }},
        {"an old script anyone may change",
         [&] {
             write_file(script, "#!/bin/bash\nold\n");
             fs::permissions(script, fs::perms::all);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from an empty build directory and a fresh copy of the user's file, so
        // nothing left by an earlier case can satisfy the checks.
        fs::remove_all(home_ / ".cache");
        fs::create_directories(build_dir());
        write_file(users_file, "my own notes\n");
        c.plant();

        auto log = std::make_shared<EventLog>();
        auto result = build(log);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(read_file(users_file), "my own notes\n");
        EXPECT_FALSE(fs::exists(home_ / "created-through-the-link"));
        struct stat st {};
        // lstat looks at a link itself, so a symlink left in place would fail S_ISREG, and a link
        // count of 1 rules out a hard link shared with the user's file.
        ASSERT_EQ(::lstat(script.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        // The new file must not be writable by group or others, and must stay executable by its
        // owner.
        EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
        // Using == inside EXPECT_TRUE keeps the long script text out of the failure message.
        EXPECT_TRUE(read_file(script) == render_build_script(build_dir().string())) << "not the script's text";
    }
}

// file_in_the_way is created under HOME before the build and missing_tool is taken off PATH.
// answer is the exact error expected, and start_text_sent says whether the start progress text
// comes before the failure.
struct SetupFailure {
    const char* name;
    const char* file_in_the_way;  // relative to HOME; a directory when it ends in '/'
    const char* missing_tool;
    std::string answer;
    bool start_text_sent;
};

void PrintTo(const SetupFailure& c, std::ostream* os) { *os << c.name; }

class SourceBuildSetupFailure : public SourceBuildTest, public ::testing::WithParamInterface<SetupFailure> {};

TEST_P(SourceBuildSetupFailure, AnswersWithTheSystemsDescription) {
    const auto& c = GetParam();
    if (c.file_in_the_way) {
        std::string rel = c.file_in_the_way;
        // A trailing '/' means a directory is created; otherwise the parents are created and a
        // file is written.
        if (rel.back() == '/') {
            fs::create_directories(home_ / rel);
        } else {
            fs::create_directories((home_ / rel).parent_path());
            write_file(home_ / rel, "in the way");
        }
    }
    if (c.missing_tool) remove_tool(c.missing_tool);

    auto log = std::make_shared<EventLog>();
    auto result = build(log);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.answer);
    EXPECT_EQ(log->progress_texts(),
              c.start_text_sent ? Strings{"Starting Hyprland build (this may take 10-15 minutes)..."} : Strings{});
    // No log lines and no git call mean each of these failures stops the build before the script
    // produces any output.
    EXPECT_TRUE(log->log_texts().empty());
    EXPECT_TRUE(calls_of(calls(), "git").empty());
}

// The numbers in the answers are the system's errno values as the messages carry them. Only the
// missing bash fails after the start text, once the directory and script are already in place.
INSTANTIATE_TEST_SUITE_P(
    Setup, SourceBuildSetupFailure,
    ::testing::Values(SetupFailure{"cache_is_a_file", ".cache", nullptr,
                                   "Failed to create build dir: Not a directory (os error 20)", false},
                      SetupFailure{"build_dir_is_a_file", ".cache/tarnvik-build", nullptr,
                                   "Failed to create build dir: File exists (os error 17)", false},
                      SetupFailure{"script_is_a_directory", ".cache/tarnvik-build/build-hyprland.sh/", nullptr,
                                   "Failed to write script: Is a directory (os error 21)", false},
                      SetupFailure{"no_bash", nullptr, "bash",
                                   "Failed to start build: No such file or directory (os error 2)", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvik
