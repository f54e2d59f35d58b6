#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "installer/install_events.hpp"
#include "installer/installer.hpp"
#include "lib/process.hpp"

namespace tarnvik {
namespace {

struct PackageManager {
    std::string_view key;
    std::array<std::string_view, 4> pkexec_args;
};

// Keys are matched byte for byte: no trimming, no case folding.
constexpr std::array<PackageManager, 4> package_managers = {{
    {"pacman", {"pacman", "-S", "--noconfirm", "hyprland"}},
    // apt-get, not apt: apt warns scripts that its command line may change,
    // and the warning would open every failure text.
    {"apt", {"apt-get", "install", "-y", "hyprland"}},
    {"dnf", {"dnf", "install", "-y", "hyprland"}},
    {"zypper", {"zypper", "install", "-y", "hyprland"}},
}};

std::optional<std::vector<std::string>> pkexec_args_for(std::string_view key) {
    for (const auto& pm : package_managers) {
        if (pm.key == key) return std::vector<std::string>(pm.pkexec_args.begin(), pm.pkexec_args.end());
    }
    return std::nullopt;
}

}  // namespace

Result<void> install_hyprland_package(const AppHandlePtr& app, const std::string& package_manager) {
    auto args = pkexec_args_for(package_manager);
    if (!args) return make_error("Unsupported package manager");

    emit_progress(app, "Installing Hyprland via " + package_manager + "...");

    process::Options options;
    options.stdin_mode = process::Input::Null;
    options.stdout_mode = process::Output::Capture;
    options.stderr_mode = process::Output::Capture;
    // Out of the terminal's process group: its hang-up must not stop dpkg half-way.
    options.new_session = true;
    auto result = process::run("pkexec", *args, options);
    if (!result) return make_error("Failed to run installer: " + result.error());
    // The package manager's own complaint, untrimmed; its standard output
    // stands in only when it said nothing on standard error.
    if (!result.value().status.success()) return make_error(process::failure_text(result.value()));

    emit_progress(app, "Hyprland installed successfully!");
    return success();
}

}  // namespace tarnvik
