/*
 * Tests install_hyprland_package with a fake pkexec and fake package managers. A table maps each
 * supported key to the pkexec arguments it must produce. Unsupported keys, which must match
 * exactly, are refused with no event and no call. Failures of a pacman install check the returned
 * text and that only the first progress event was sent.
 */
#include <gtest/gtest.h>

#include "installer/installer.hpp"
#include "support/fake_env.hpp"
#include "support/recording_app.hpp"

namespace tarnvik {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

class PackageInstallTest : public InstallerEnvTest {
protected:
    void SetUp() override {
        InstallerEnvTest::SetUp();
        // All four managers are faked so the run for any key finds its tool.
        for (const char* tool : {"pkexec", "pacman", "apt-get", "dnf", "zypper"}) add_fake(tool);
    }

    Result<void> install(const std::string& manager) {
        return run_recorded(log, [&](const AppHandlePtr& app) { return install_hyprland_package(app, manager); });
    }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
};

struct ManagerCase {
    std::string manager;
    Strings pkexec_args;
};

void PrintTo(const ManagerCase& c, std::ostream* os) { *os << c.manager; }

class PackageManagerTable : public PackageInstallTest, public ::testing::WithParamInterface<ManagerCase> {};

TEST_P(PackageManagerTable, RunsPkexecWithTheRowsArgumentsAndReports) {
    const auto& param = GetParam();
    fake_output("FAKE_STDOUT_FILE", "resolving dependencies...\ninstalled\n");
    auto result = install(param.manager);
    ASSERT_TRUE(result.ok()) << result.error();

    auto all = calls();
    // Two calls: pkexec itself, then the manager it started, named by its first argument.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].tool, "pkexec");
    // The key and the tool can differ; "apt" must run apt-get.
    EXPECT_EQ(all[0].args, param.pkexec_args);
    EXPECT_EQ(all[0].stdin_target, "/dev/null");
    EXPECT_EQ(all[1].tool, param.pkexec_args[0]);

    // The manager's output is not forwarded: progress only.
    EXPECT_EQ(log->events(), (std::vector<Event>{progress("Installing Hyprland via " + param.manager + "..."),
                                                 progress("Hyprland installed successfully!")}));
}

INSTANTIATE_TEST_SUITE_P(Managers, PackageManagerTable,
                         ::testing::Values(ManagerCase{"pacman", {"pacman", "-S", "--noconfirm", "hyprland"}},
                                           ManagerCase{"apt", {"apt-get", "install", "-y", "hyprland"}},
                                           ManagerCase{"dnf", {"dnf", "install", "-y", "hyprland"}},
                                           ManagerCase{"zypper", {"zypper", "install", "-y", "hyprland"}}),
                         [](const auto& info) { return info.param.manager; });

class UnsupportedManager : public PackageInstallTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnsupportedManager, IsRefusedBeforeAnythingIsSentOrRun) {
    auto result = install(GetParam());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Unsupported package manager");
    EXPECT_TRUE(log->events().empty());
    EXPECT_TRUE(calls().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, UnsupportedManager,
                         ::testing::Values("unknown", "", "Apt", " apt", "apt\n", "pacman ", "APT", "yum"));

struct FailureCase {
    const char* name;
    std::string stdout_bytes;
    std::string stderr_bytes;
    std::string exit_code;
    std::string signal;
    bool refuse_authorisation;
    bool pkexec_missing;
    std::string answer;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PackageInstallFailure : public PackageInstallTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PackageInstallFailure, AnswersWithTheTextAfterTheFirstProgressOnly) {
    const auto& c = GetParam();
    fake_output("FAKE_STDOUT_FILE", c.stdout_bytes);
    fake_output("FAKE_STDERR_FILE", c.stderr_bytes);
    // An empty field leaves the fake's variable unset.
    if (!c.exit_code.empty()) env_.set("FAKE_EXIT", c.exit_code);
    if (!c.signal.empty()) env_.set("FAKE_SIGNAL", c.signal);
    if (c.refuse_authorisation) env_.set("FAKE_PKEXEC_REFUSE_AT", "1");
    if (c.pkexec_missing) remove_tool("pkexec");

    // Every failure case runs the pacman row.
    auto result = install("pacman");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.answer);
    // The manager's output is never forwarded, and no success progress follows the start text.
    EXPECT_EQ(log->events(), std::vector<Event>{progress("Installing Hyprland via pacman...")});
}

// stderr comes back as it was written, with no trimming, and stdout is used only when stderr is
// empty. Invalid bytes are replaced, here one replacement sequence per bad byte. A refusal returns
// pkexec's own message, and a pkexec that cannot start gives the OS error text.
INSTANTIATE_TEST_SUITE_P(
    Failures, PackageInstallFailure,
    ::testing::Values(FailureCase{"stderr_passed_on_untrimmed", "stdout is dropped\n",
                                  "  error: target not found: hyprland\n\n", "1", "", false, false,
                                  "  error: target not found: hyprland\n\n"},
                      FailureCase{"empty_stderr_gives_stdout", "E: Unable to locate package hyprland\n", "", "100", "",
                                  false, false, "E: Unable to locate package hyprland\n"},
                      FailureCase{"both_empty_give_empty_text", "", "", "3", "", false, false, ""},
                      FailureCase{"invalid_utf8_replaced", "", "bad \xff\xfe end\n", "1", "", false, false,
                                  "bad \xef\xbf\xbd\xef\xbf\xbd end\n"},
                      FailureCase{"ended_by_signal_is_a_failure", "", "partial", "", "KILL", false, false, "partial"},
                      FailureCase{"refused_authorisation", "", "", "", "", true, false,
                                  "Error executing command as another user: Not authorized\n"},
                      FailureCase{"pkexec_missing", "", "", "", "", false, true,
                                  "Failed to run installer: No such file or directory (os error 2)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvik
