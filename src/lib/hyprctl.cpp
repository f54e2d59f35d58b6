#include "hyprctl.hpp"

namespace tarnvik {
namespace {
Error not_yet() { return make_error("hyprctl commands are not available in this build yet"); }
}  // namespace

Result<std::string> hyprctl(const std::vector<std::string>&) { return not_yet(); }
Result<std::string> get_option(const std::string&) { return not_yet(); }
Result<std::string> get_monitors() { return not_yet(); }
Result<std::string> apply_setting(const std::string&, const std::string&) { return not_yet(); }
Result<std::string> get_workspaces() { return not_yet(); }
Result<std::string> reload_hyprland() { return not_yet(); }

}  // namespace tarnvik
