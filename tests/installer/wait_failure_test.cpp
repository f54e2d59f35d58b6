// With SIGCHLD ignored the kernel reaps children itself, so waiting for one
// fails with ECHILD: the one way to make each command's wait fail for real.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "support/source_build_env.hpp"

namespace tarnvik {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

class IgnoredSigchld {
public:
    IgnoredSigchld() { old_ = std::signal(SIGCHLD, SIG_IGN); }
    ~IgnoredSigchld() { std::signal(SIGCHLD, old_); }

private:
    void (*old_)(int) = SIG_DFL;
};

struct WaitCase {
    const char* name;
    std::function<Result<void>(const AppHandlePtr&)> command;
    std::string answer;
    Strings progress;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitFailure : public SourceBuildTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitFailure, IsReportedWithTheSystemsDescription) {
    for (const char* tool : {"apt-get", "pacman"}) add_fake(tool);
    auto log = std::make_shared<EventLog>();
    Result<void> result = success();
    {
        IgnoredSigchld ignored;
        result = run_recorded(log, GetParam().command);
        EXPECT_TRUE(log->wait_released());
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().answer);
    EXPECT_EQ(log->progress_texts(), GetParam().progress);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WaitFailure,
    ::testing::Values(WaitCase{"package",
                               [](const AppHandlePtr& app) { return install_hyprland_package(app, "pacman"); },
                               "Failed to run installer: No child processes (os error 10)",
                               {"Installing Hyprland via pacman..."}},
                      WaitCase{"deps",
                               [](const AppHandlePtr& app) { return install_hyprland_deps(app); },
                               "Failed to wait for apt: No child processes (os error 10)",
                               {"Installing build dependencies..."}},
                      WaitCase{"build",
                               [](const AppHandlePtr& app) { return build_hyprland_from_source(app); },
                               "Build failed: No child processes (os error 10)",
                               {"Starting Hyprland build (this may take 10-15 minutes)..."}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnvik
