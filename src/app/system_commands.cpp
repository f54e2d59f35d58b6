/*
 * Binds the Commands interface to the real core and installer functions. Every override forwards
 * unchanged except write_config, which serialises saves under one process-wide lock.
 * command_handler hands each request to the dispatcher with the single SystemCommands instance,
 * the task runtime, the inline worker and the user's install lock. finish_config_writes takes that
 * same lock at exit and keeps it.
 */
#include "app/system_commands.hpp"

#include <mutex>

#include "installer/installer.hpp"
#include "lib/config_file.hpp"
#include "lib/dispatcher.hpp"
#include "lib/hyprctl.hpp"
#include "lib/install_lock.hpp"
#include "lib/task_runtime.hpp"

namespace tarnvik {
namespace {

// Held while the configuration file is rewritten; the process takes it before
// it ends, so a save under way when the window closes is finished, not cut.
std::mutex& config_write_lock() {
    // Allocated and never deleted, so the mutex outlives static destruction and stays usable while
    // the process ends.
    static auto* lock = new std::mutex;
    return *lock;
}

class SystemCommands final : public Commands {
public:
    Result<std::string> hyprctl(const std::vector<std::string>& args) override { return tarnvik::hyprctl(args); }
    Result<std::string> get_option(const std::string& option) override { return tarnvik::get_option(option); }
    Result<std::string> read_config() override { return tarnvik::read_config(); }
    Result<void> write_config(const std::string& content) override {
        // The same lock finish_config_writes takes, so a save that got it first completes before
        // exit proceeds.
        std::lock_guard hold(config_write_lock());
        return tarnvik::write_config(content);
    }
    Result<std::string> get_monitors() override { return tarnvik::get_monitors(); }
    Result<std::string> apply_setting(const std::string& keyword, const std::string& value) override {
        return tarnvik::apply_setting(keyword, value);
    }
    Result<std::string> export_config() override { return tarnvik::export_config(); }
    Result<std::string> get_workspaces() override { return tarnvik::get_workspaces(); }
    Result<std::string> reload_hyprland() override { return tarnvik::reload_hyprland(); }
    SystemInfo get_system_info() override { return tarnvik::get_system_info(); }
    bool check_hyprland_running() override { return tarnvik::check_hyprland_running(); }
    bool check_hyprland_in_repos() override { return tarnvik::check_hyprland_in_repos(); }
    Result<void> install_hyprland_deps(const AppHandlePtr& app) override { return tarnvik::install_hyprland_deps(app); }
    Result<void> install_hyprland_package(const AppHandlePtr& app, const std::string& pm) override {
        return tarnvik::install_hyprland_package(app, pm);
    }
    Result<void> build_hyprland_from_source(const AppHandlePtr& app) override {
        return tarnvik::build_hyprland_from_source(app);
    }
};

}  // namespace

Commands& system_commands() {
    // Built on first use; every caller gets this one instance.
    static SystemCommands commands;
    return commands;
}

bool command_handler(CommandRequest&& request) {
    return dispatch(std::move(request), system_commands(), task_runtime(), inline_commands_worker(),
                    InstallLock::user());
}

// Blocks until any write_config under way returns; run calls it just before _Exit(0).
void finish_config_writes() {
    // Never released: saves that have not started yet are not started.
    config_write_lock().lock();
}

}  // namespace tarnvik
