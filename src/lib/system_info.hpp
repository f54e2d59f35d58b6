#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

struct DistroFields {
    std::string id = "unknown";
    std::string name = "Unknown";
    std::string version;
};

// Reads the ID=, NAME= and VERSION_ID= lines of an os-release text.
DistroFields parse_os_release(std::string_view text);

bool is_build_supported(std::string_view package_manager, std::string_view distro_id);

SystemInfo get_system_info();
bool check_hyprland_running();
bool check_hyprland_in_repos();

}  // namespace tarnvik
