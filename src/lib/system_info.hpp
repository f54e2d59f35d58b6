#pragma once
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lib/os_release.hpp"

namespace tarnvik {

struct SystemInfo {
    std::string distro_id = "unknown";
    std::string distro_name = "Unknown";
    std::string distro_version;
    bool hyprland_installed = false;
    std::string hyprland_version;
    bool hyprland_running = false;
    std::string package_manager = "unknown";
    bool build_supported = false;
};

// The eight keys in their fixed order.
nlohmann::ordered_json to_json(const SystemInfo& info);

bool is_build_supported(std::string_view package_manager, std::string_view distro_id);

// The machine's record, with the distribution read from "/etc/os-release".
SystemInfo get_system_info();
// The same probes with the distribution read from `os_release`.
SystemInfo detect_system(const std::filesystem::path& os_release);

bool check_hyprland_running();
bool check_hyprland_in_repos();

}  // namespace tarnvik
