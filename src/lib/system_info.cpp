/*
 * Gathers what the program knows of the system: distro fields from an os-release file, then the
 * package manager, whether Hyprland is installed and its version, and whether hyprctl answers,
 * found by running outside programs in that order. Build support is then derived from the package
 * manager and the distro id. Each probe counts as success only on a zero exit, and a program that
 * cannot be started leaves its probe NotStarted.
 */
#include "lib/system_info.hpp"

#include <array>
#include <vector>

#include "lib/process.hpp"
#include "lib/text_lines.hpp"

namespace tarnvik {
namespace {

enum class Outcome { NotStarted, Success, Failure };

struct Probe {
    Outcome outcome = Outcome::NotStarted;
    std::string out;  // raw standard output
};

// One outside program, stdin from the null device, both outputs collected.
Probe probe(const std::string& program, const std::vector<std::string>& args) {
    auto ran = process::run(program, args, {process::Input::Null, process::Output::Capture, process::Output::Capture});
    // A failed start or wait gives the default probe: NotStarted with empty output.
    if (!ran) return {};
    Probe p;
    p.outcome = ran.value().status.success() ? Outcome::Success : Outcome::Failure;
    p.out = std::move(ran.value().out);
    return p;
}

std::string detect_package_manager() {
    static constexpr std::array<const char*, 4> kManagers = {"pacman", "apt", "dnf", "zypper"};
    // Managers are tried in list order and the first one that which finds wins, so a system with
    // both pacman and apt reports pacman.
    for (const char* name : kManagers)
        if (probe("which", {name}).outcome == Outcome::Success) return name;
    return "unknown";
}

void detect_hyprland(SystemInfo& info) {
    Probe p = probe("Hyprland", {"--version"});
    // Only a program that could not be started at all leads to the lower-case name.
    if (p.outcome == Outcome::NotStarted) p = probe("hyprland", {"--version"});
    if (p.outcome != Outcome::Success) return;
    info.hyprland_installed = true;
    // A successful but silent run still marks Hyprland installed, with its version unknown.
    if (p.out.empty()) {
        info.hyprland_version = "unknown";
        return;
    }
    const std::string text = process::decode_lossy(p.out);
    // Only the first line of the decoded version text is kept.
    info.hyprland_version = std::string(split_lines(text).front());
}

}  // namespace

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

bool is_build_supported(std::string_view package_manager, std::string_view distro_id) {
    // Only apt systems with these four distro ids count: dnf on fedora, or apt with the id
    // "unknown", gives false.
    if (package_manager != "apt") return false;
    return distro_id == "ubuntu" || distro_id == "debian" || distro_id == "pop" || distro_id == "linuxmint";
}

SystemInfo detect_system(const std::filesystem::path& os_release) {
    SystemInfo info;
    DistroFields distro = read_os_release(os_release);
    info.distro_id = std::move(distro.id);
    info.distro_name = std::move(distro.name);
    info.distro_version = std::move(distro.version);
    info.package_manager = detect_package_manager();
    detect_hyprland(info);
    info.hyprland_running = check_hyprland_running();
    info.build_supported = is_build_supported(info.package_manager, info.distro_id);
    return info;
}

SystemInfo get_system_info() { return detect_system("/etc/os-release"); }

bool check_hyprland_running() { return probe("hyprctl", {"version"}).outcome == Outcome::Success; }

bool check_hyprland_in_repos() { return probe("apt-cache", {"show", "hyprland"}).outcome == Outcome::Success; }

}  // namespace tarnvik
