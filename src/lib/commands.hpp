#pragma once
// The bodies of the fifteen commands, behind one interface so that the
// dispatcher can be tested without running any of them.
#include <string>
#include <vector>

#include "lib/app_handle.hpp"
#include "lib/result.hpp"
#include "lib/system_info.hpp"

namespace tarnvik {

class Commands {
public:
    virtual ~Commands() = default;

    virtual Result<std::string> hyprctl(const std::vector<std::string>& args) = 0;
    virtual Result<std::string> get_option(const std::string& option) = 0;
    virtual Result<std::string> read_config() = 0;
    virtual Result<void> write_config(const std::string& content) = 0;
    virtual Result<std::string> get_monitors() = 0;
    virtual Result<std::string> apply_setting(const std::string& keyword, const std::string& value) = 0;
    virtual Result<std::string> export_config() = 0;
    virtual Result<std::string> get_workspaces() = 0;
    virtual Result<std::string> reload_hyprland() = 0;
    virtual SystemInfo get_system_info() = 0;
    virtual bool check_hyprland_running() = 0;
    virtual bool check_hyprland_in_repos() = 0;

    // Run on a worker thread of the task runtime.
    virtual Result<void> install_hyprland_deps(const AppHandlePtr& app) = 0;
    virtual Result<void> install_hyprland_package(const AppHandlePtr& app, const std::string& package_manager) = 0;
    virtual Result<void> build_hyprland_from_source(const AppHandlePtr& app) = 0;
};


}  // namespace tarnvik
