#pragma once
// The three install commands. Each blocks its worker thread until its child
// program ends, reports through "install-progress" / "install-log" events on
// `app`, and answers success or one error text.
#include <string>

#include "lib/app_handle.hpp"
#include "lib/result.hpp"

namespace tarnvik {

// `pkexec` with the named package manager's install line; output captured, not forwarded.
Result<void> install_hyprland_package(const AppHandlePtr& app, const std::string& package_manager);
// `pkexec apt install -y` with BUILD_DEPENDENCIES; standard output forwarded line by line.
Result<void> install_hyprland_deps(const AppHandlePtr& app);
// Writes and runs the build script; two detached threads forward its output.
Result<void> build_hyprland_from_source(const AppHandlePtr& app);

}  // namespace tarnvik
