#pragma once
// The sandbox of fake_env.hpp with the tools a source build calls.
#include "installer/installer.hpp"
#include "lib/build_settings.hpp"
#include "support/fake_env.hpp"
#include "support/recording_app.hpp"

namespace tarnvik::testing {

inline const std::vector<std::string> cmake_components = {"hyprwayland-scanner", "hyprutils", "hyprlang", "hyprcursor",
                                                          "aquamarine"};

class SourceBuildTest : public InstallerEnvTest {
protected:
    void SetUp() override {
        InstallerEnvTest::SetUp();
        for (const char* tool :
             {"git", "cmake", "pip3", "nproc", "gcc-14", "g++-14", "pkexec", "ldconfig", "Hyprland", "pwned"})
            add_fake(tool);
    }

    fs::path build_dir() const { return home_ / ".cache/tarnvik-build"; }

    // Runs one build and waits until both reader threads have ended.
    Result<void> build(const std::shared_ptr<EventLog>& log) {
        auto result = run_recorded(log, [](const AppHandlePtr& app) { return build_hyprland_from_source(app); });
        EXPECT_TRUE(log->wait_released()) << "a reader thread did not reach end of file";
        return result;
    }

    static std::string repo(const std::string& name) { return std::string(build_settings::repo_base) + "/" + name; }
};

}  // namespace tarnvik::testing
