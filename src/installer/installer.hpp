#pragma once
#include <string>

#include "app_handle.hpp"
#include "result.hpp"

namespace tarnvik {

Result<void> install_hyprland_package(const AppHandlePtr& app, const std::string& package_manager);
Result<void> install_hyprland_deps(const AppHandlePtr& app);
Result<void> build_hyprland_from_source(const AppHandlePtr& app);

}  // namespace tarnvik
