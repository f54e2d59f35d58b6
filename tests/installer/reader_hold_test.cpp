// What a build script leaves running may write on after bash has ended; the
// source build counts as running until its readers have read all of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <optional>

#include "lib/running_installs.hpp"
#include "support/source_build_env.hpp"

namespace tarnvik {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

TEST_F(SourceBuildTest, RunsUntilWhatTheScriptLeftRunningClosesItsOutput) {
    const fs::path gate = tmp_.path() / "gate";
    // The job's loop calls sleep, and PATH holds only the sandbox's bin directory, so the real
    // sleep is linked in.
    add_real("sleep");
    remove_tool("bash");
    // The fake bash prints one line, starts a job that waits for the gate file, and exits 0 at
    // once. The job inherits bash's stdout and stderr and writes to them only after bash has
    // ended.
    const std::string job = "( until [ -e '" + gate.string() +
                            "' ]; do sleep 0.02; done\n"
                            "  echo 'after bash'; echo 'after bash on stderr' >&2 ) &\n";
    write_file(bin_ / "bash", "#!/bin/bash\necho 'from bash'\n" + job + "exit 0\n");
    fs::permissions(bin_ / "bash", fs::perms::owner_all);

    RunningInstalls& installs = RunningInstalls::process();
    // The registry is process-wide, so a count left over from another test would skew the 2
    // expected below.
    ASSERT_EQ(installs.count(), 0u);
    auto log = std::make_shared<EventLog>();
    auto result = run_recorded(log, [](const AppHandlePtr& app) { return build_hyprland_from_source(app); });
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(installs.count(), 2u) << "both readers still wait on the job bash left running";

    auto seen_when_none = std::make_shared<std::optional<Strings>>();
    auto done = std::make_shared<std::promise<void>>();
    // The callback copies the log texts at the moment it runs, so the match below proves both late
    // lines arrived before the build stopped counting as running.
    installs.when_none([log, seen_when_none, done] {
        *seen_when_none = log->log_texts();
        done->set_value();
    });
    // Creating the gate lets the job write and exit, which closes its copies of bash's output.
    write_file(gate, "");
    ASSERT_EQ(done->get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    ASSERT_TRUE(seen_when_none->has_value());
    EXPECT_THAT(**seen_when_none,
                ::testing::UnorderedElementsAre("from bash", "after bash", "[stderr] after bash on stderr"));
    EXPECT_TRUE(log->wait_released());
}

}  // namespace
}  // namespace tarnvik
