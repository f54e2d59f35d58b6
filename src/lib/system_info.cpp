#include "system_info.hpp"

namespace tarnvik {

nlohmann::ordered_json to_json(const SystemInfo& i) {
    nlohmann::ordered_json j;
    j["distro_id"] = i.distro_id;
    j["distro_name"] = i.distro_name;
    j["distro_version"] = i.distro_version;
    j["hyprland_installed"] = i.hyprland_installed;
    j["hyprland_version"] = i.hyprland_version;
    j["hyprland_running"] = i.hyprland_running;
    j["package_manager"] = i.package_manager;
    j["build_supported"] = i.build_supported;
    return j;
}

// Detection arrives with the system-detection work; until then the record
// holds its "nothing found" values.
DistroFields parse_os_release(std::string_view) { return {}; }
bool is_build_supported(std::string_view, std::string_view) { return false; }
SystemInfo get_system_info() { return {}; }
bool check_hyprland_running() { return false; }
bool check_hyprland_in_repos() { return false; }

}  // namespace tarnvik
