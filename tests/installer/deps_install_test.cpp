/*
 * Tests install_hyprland_deps with fake pkexec and apt-get tools. The expected command line is
 * built from a fixture that lists one package per line. Each run's recorded calls and emitted
 * events are compared with it. The success case checks which output lines are forwarded and how.
 * The parameterised failures check the returned text, whether pkexec was called, and that no
 * success progress follows the start text.
 */
#include <gtest/gtest.h>

#include <set>

#include "installer/installer.hpp"
#include "support/fake_env.hpp"
#include "support/recording_app.hpp"

namespace tarnvik {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

Strings expected_apt_args() {
    Strings names;
    // getline keeps blank lines, so a blank line in the fixture would become an empty argument; a
    // final line feed adds nothing.
    std::istringstream in(read_file(fixture("build_dependencies.txt")));
    for (std::string name; std::getline(in, name);) names.push_back(name);
    Strings args = {"apt-get", "install", "-y"};
    args.insert(args.end(), names.begin(), names.end());
    return args;
}

class DepsInstallTest : public InstallerEnvTest {
protected:
    void SetUp() override {
        InstallerEnvTest::SetUp();
        add_fake("pkexec");
        add_fake("apt-get");
    }

    Result<void> install() {
        return run_recorded(log, [](const AppHandlePtr& app) { return install_hyprland_deps(app); });
    }

    std::shared_ptr<EventLog> log = std::make_shared<EventLog>();
};

TEST_F(DepsInstallTest, ExpectedArgumentsFixtureHoldsFiftyNineDistinctNames) {
    Strings args = expected_apt_args();
    // 62 is the three fixed words plus 59 names; the set size catches a name listed twice.
    ASSERT_EQ(args.size(), 62u);
    EXPECT_EQ(std::set<std::string>(args.begin() + 3, args.end()).size(), 59u);
}

TEST_F(DepsInstallTest, RunsAptThroughPkexecAndForwardsOnlyStandardOutput) {
    // The CRLF line loses only its line end, the empty line is sent as "", the line that is not
    // valid UTF-8 is dropped, and "Done" is still sent without a final line feed.
    fake_output("FAKE_STDOUT_FILE", "Reading package lists...\r\nBuilding\n\n\xff not utf-8\nDone");
    // Nothing written to stderr may appear among the events.
    fake_output("FAKE_STDERR_FILE", "W: never forwarded\n");

    auto result = install();
    ASSERT_TRUE(result.ok()) << result.error();

    auto pkexec = calls_of(calls(), "pkexec");
    ASSERT_EQ(pkexec.size(), 1u);
    EXPECT_EQ(pkexec[0].args, expected_apt_args());
    // The null device: a terminal the program started from may be gone, or
    // stop a reader in the background.
    EXPECT_EQ(pkexec[0].stdin_target, "/dev/null");

    EXPECT_EQ(log->events(),
              (std::vector<Event>{progress("Installing build dependencies..."), log_line("Reading package lists..."),
                                  log_line("Building"), log_line(""), log_line("Done"),
                                  progress("Dependencies installed successfully!")}));
}

struct FailureCase {
    const char* name;
    std::string exit_code;
    std::string signal;
    bool refuse_authorisation;
    const char* missing_tool;
    std::string answer;
    bool pkexec_ran;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DepsInstallFailure : public DepsInstallTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DepsInstallFailure, AnswersWithTheTextAndSendsNoSuccess) {
    const auto& c = GetParam();
    fake_output("FAKE_STDOUT_FILE", "Reading package lists...\n");
    // An empty field leaves the fake's variable unset, so the fake keeps its default behaviour.
    if (!c.exit_code.empty()) env_.set("FAKE_EXIT", c.exit_code);
    if (!c.signal.empty()) env_.set("FAKE_SIGNAL", c.signal);
    if (c.refuse_authorisation) env_.set("FAKE_PKEXEC_REFUSE_AT", "1");
    if (c.missing_tool) remove_tool(c.missing_tool);

    auto result = install();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.answer);

    auto pkexec = calls_of(calls(), "pkexec");
    ASSERT_EQ(pkexec.size(), c.pkexec_ran ? 1u : 0u);
    if (c.pkexec_ran) {
        EXPECT_EQ(pkexec[0].args, expected_apt_args());
    }

    // The start text stays the last progress text; lines got so far were sent.
    EXPECT_EQ(log->progress_texts(), Strings{"Installing build dependencies..."});
    // apt's line reaches the log only when pkexec ran, was authorised and found apt-get.
    bool apt_wrote =
        c.pkexec_ran && !c.refuse_authorisation && std::string(c.missing_tool ? c.missing_tool : "") != "apt-get";
    EXPECT_EQ(log->log_texts(), apt_wrote ? Strings{"Reading package lists..."} : Strings{});
}

// Every failure once pkexec starts gives the same fixed text. Only a pkexec that cannot start
// gives the OS error text, and then no call is recorded.
INSTANTIATE_TEST_SUITE_P(
    Failures, DepsInstallFailure,
    ::testing::Values(
        FailureCase{"apt_fails", "100", "", false, nullptr, "Failed to install dependencies", true},
        FailureCase{"apt_ended_by_signal", "", "KILL", false, nullptr, "Failed to install dependencies", true},
        FailureCase{"refused_authorisation", "", "", true, nullptr, "Failed to install dependencies", true},
        FailureCase{"no_apt_on_the_machine", "", "", false, "apt-get", "Failed to install dependencies", true},
        FailureCase{"pkexec_missing", "", "", false, "pkexec",
                    "Failed to start apt: No such file or directory (os error 2)", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvik
