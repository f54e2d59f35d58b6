// Replacing the running executable: the path rules, the direct way and the
// pkexec way with a fake pkexec first on PATH.
#include "update/install.hpp"

#include <sys/stat.h>

#include "test_support.hpp"
#include "update/paths.hpp"

namespace {

using namespace update_test;
using tarnvik::update::default_system_directories;
using tarnvik::update::in_system_directory;
using tarnvik::update::staged_path;

// Matching is by whole path components after "//" and "." are removed. /usrlocal, /binaries and
// /optional only share a prefix, /sbin is not in the default list, and usr/bin under a home
// directory does not match because the match starts at the root.
TEST(UpdatePaths, SystemDirectoriesByWholeComponents) {
    struct Case {
        const char* exe;
        bool elevated;
    };
    const std::vector<Case> cases = {
        {"/usr/local/bin/tarnvik", true},
        {"/usr/bin/tarnvik", true},
        {"/bin/tarnvik", true},
        {"/opt/tarnvik/tarnvik", true},
        {"/usr//local/./bin/tarnvik", true},
        {"/usrlocal/bin/tarnvik", false},
        {"/sbin/tarnvik", false},
        {"/binaries/tarnvik", false},
        {"/optional/tarnvik", false},
        {"/home/user/.local/bin/tarnvik", false},
        {"/home/user/usr/bin/tarnvik", false},
        {"/tmp/tarnvik", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(in_system_directory(c.exe, default_system_directories()), c.elevated) << c.exe;
}

// The test binary is named update_tests, and the path comes back absolute.
TEST(UpdatePaths, CurrentExePathIsThisProgram) {
    auto p = tarnvik::update::get_current_exe_path();
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p.value().filename(), "update_tests");
    EXPECT_TRUE(p.value().is_absolute());
}

// The last extension becomes ".new", or ".new" is added when there is none. A name that only
// starts with a dot, such as ".tarnvik", has no extension, and dots in directory names are
// ignored.
TEST(UpdatePaths, StagedNameReplacesTheExtension) {
    struct Case {
        const char* exe;
        const char* staged;
    };
    const std::vector<Case> cases = {
        {"/opt/tarnvik/tarnvik", "/opt/tarnvik/tarnvik.new"},
        {"/home/u/bin/tarnvik.run", "/home/u/bin/tarnvik.new"},
        {"/home/u/bin/tarnvik.1.0.run", "/home/u/bin/tarnvik.1.0.new"},
        {"/home/u/bin/.tarnvik", "/home/u/bin/.tarnvik.new"},
        {"/home/u/bin/.tarnvik.run", "/home/u/bin/.tarnvik.new"},
        {"/home/u/my.dir/tarnvik", "/home/u/my.dir/tarnvik.new"},
    };
    for (const auto& c : cases) EXPECT_EQ(staged_path(c.exe), c.staged) << c.exe;
}

// A pkexec that logs its arguments, says so on its standard output (which it
// inherits), then refuses or runs the command it was given.
constexpr const char* kFakePkexec = R"(#!/bin/sh
printf '%s\n' "$*" >> "$FAKE_PKEXEC_LOG"
echo "fake pkexec: $1"
if [ "$1" = "$FAKE_PKEXEC_REFUSE" ]; then exit 126; fi
if [ "$1" = "$FAKE_PKEXEC_KILL" ]; then kill -TERM $$; fi
exec "$@"
)";

// Puts the logging fake pkexec first on PATH, with /usr/bin and /bin after it so cp, chmod and mv
// still resolve, and publishes a good release. The ScopedEnv objects live as long as the fixture
// and undo the environment changes when it is destroyed.
class Install : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        fs::path bin = base_.path() / "fakebin";
        write_file(bin / "pkexec", kFakePkexec);
        // The execute bit is needed, or the PATH search would not run the script.
        fs::permissions(bin / "pkexec", fs::perms(0755));
        path_ = std::make_unique<ScopedEnv>("PATH", bin.string() + ":/usr/bin:/bin");
        log_ = std::make_unique<ScopedEnv>("FAKE_PKEXEC_LOG", pkexec_log().string());
        publish(make_tar_gz({{"tarnvik", Member::File, kNewExecutable}}));
    }
    fs::path pkexec_log() const { return base_.path() / "pkexec.log"; }

    // The fake target's own directory counts as a system directory.
    tarnvik::UpdateSettings elevated() const {
        auto s = settings();
        // Only the target's own directory is listed, which forces the pkexec way for the fake
        // target.
        s.system_directories = {target_.parent_path()};
        return s;
    }

    std::unique_ptr<ScopedEnv> path_, log_;
};

// The pkexec way runs three commands, each under its own pkexec call: cp from the work directory
// to the staged path, chmod +x on it, then mv over the target. The log holds each call's
// arguments.
TEST_F(Install, PkexecWayRunsCopyChmodAndMove) {
    fs::permissions(target_, fs::perms(0700));
    Run run = run_update(elevated());
    ASSERT_TRUE(run.result.ok()) << run.result.error();

    const std::string work = work_dir().string(), st = staged().string(), tg = target_.string();
    EXPECT_EQ(lines_of(read_file(pkexec_log())), (std::vector<std::string>{
                                                     "cp " + work + "/tarnvik " + st,
                                                     "chmod +x " + st,
                                                     "mv " + st + " " + tg,
                                                 }));
    EXPECT_EQ(run.console, (std::vector<std::string>{
                               line("0;34", "[*]", "Tarnvik v1.0.0 - Checking for updates..."),
                               line("0;34", "[*]", "Downloading latest version..."),
                               line("0;34", "[*]", "Extracting update..."),
                               line("0;34", "[*]", "Installing update..."),
                               line("1;33", "[!]", "Installation requires administrator privileges..."),
                               // pkexec writes to the same terminal.
                               "fake pkexec: cp",
                               "fake pkexec: chmod",
                               "fake pkexec: mv",
                               line("0;32", "[OK]", "Update completed successfully!"),
                               line("0;34", "[*]", "Please restart Tarnvik to use the new version."),
                           }));
    EXPECT_EQ(read_file(target_), kNewExecutable);
    // chmod +x without a "who" part follows the umask, so only the owner execute bit is checked.
    EXPECT_TRUE((fs::status(target_).permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_FALSE(fs::exists(staged()));
    EXPECT_FALSE(fs::exists(work_dir()));
}

// REFUSE makes the fake exit 126 and KILL makes it end itself with SIGTERM; both count as failures
// of that step. steps_run is the number of logged calls, for example refusing chmod logs cp and
// chmod, giving 2.
TEST_F(Install, FailedPkexecStepKeepsTheExecutableAndTheWorkDirectory) {
    struct Case {
        const char* refuse;
        const char* kill;
        std::string message;
        std::size_t steps_run;
    };
    const std::vector<Case> cases = {
        {"cp", "", "Failed to copy binary with elevated privileges", 1},
        {"", "cp", "Failed to copy binary with elevated privileges", 1},
        {"chmod", "", "Failed to set executable permissions", 2},
        {"mv", "", "Failed to replace binary", 3},
        {"", "mv", "Failed to replace binary", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.refuse) + "/" + c.kill);
        // Removes the previous case's log and staged file so counts and checks belong to this
        // case.
        fs::remove(pkexec_log());
        fs::remove(staged());
        ScopedEnv refuse("FAKE_PKEXEC_REFUSE", c.refuse);
        ScopedEnv kill("FAKE_PKEXEC_KILL", c.kill);
        Run run = run_update(elevated());
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error(), c.message);
        EXPECT_EQ(lines_of(read_file(pkexec_log())).size(), c.steps_run);
        EXPECT_EQ(read_file(target_), kOldExecutable);
        EXPECT_TRUE(fs::exists(work_dir() / "tarnvik"));
        // Once the copy ran, the staged executable is left behind.
        EXPECT_EQ(fs::exists(staged()), c.steps_run > 1);
    }
}

// With a PATH holding only an empty directory, pkexec cannot start. The error gives the system
// message and "(os error 2)", ENOENT.
TEST_F(Install, MissingPkexecCannotBeStarted) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    Run run = run_update(elevated());
    EXPECT_FALSE(run.result.ok());
    EXPECT_EQ(run.result.error(), "Failed to run pkexec: No such file or directory (os error 2)");
    EXPECT_EQ(read_file(target_), kOldExecutable);
}

TEST_F(Install, DirectWayOverwritesALeftoverStagedFile) {
    // Unpacked without any execute bit: the install must set 0755 itself.
    publish(make_tar_gz({{"tarnvik", Member::File, kNewExecutable, 0600}}));
    // A leftover from an earlier run with mode 0600; the direct way must write over it and not
    // fail because it exists.
    write_file(staged(), "half-written leftover of an earlier run");
    fs::permissions(staged(), fs::perms(0600));
    Run run = run_update();
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    EXPECT_EQ(read_file(target_), kNewExecutable);
    EXPECT_EQ(fs::status(target_).permissions(), fs::perms(0755));
    EXPECT_FALSE(fs::exists(staged()));
    // The fake pkexec writes its log on every call, so a missing log shows it was never run.
    EXPECT_FALSE(fs::exists(pkexec_log()));  // pkexec is not used outside system directories
}

// A target in a directory that does not exist fails at the first step, copying to the staged path.
// The unpacked binary stays in the work directory.
TEST_F(Install, DirectWayReportsTheFailedStep) {
    fs::path gone = base_.path() / "no-such-dir" / "tarnvik";
    auto s = settings();
    s.running_executable = gone;
    Run run = run_update(s);
    EXPECT_FALSE(run.result.ok());
    EXPECT_EQ(run.result.error(), "Failed to copy new binary: No such file or directory (os error 2)");
    EXPECT_TRUE(fs::exists(work_dir() / "tarnvik"));

    // The rename is the last step: a directory in the target's place stays.
    fs::path dir_target = base_.path() / "install" / "busy";
    fs::create_directories(dir_target / "inside");
    s.running_executable = dir_target;
    // Here the copy to "busy.new" succeeds, but renaming a file over a directory fails, so the
    // directory and its contents stay.
    run = run_update(s);
    EXPECT_FALSE(run.result.ok());
    EXPECT_EQ(run.result.error().rfind("Failed to replace binary: ", 0), 0u) << run.result.error();
    EXPECT_TRUE(fs::is_directory(dir_target / "inside"));
}

}  // namespace
