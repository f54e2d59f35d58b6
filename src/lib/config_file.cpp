#include "config_file.hpp"

namespace tarnvik {

std::filesystem::path get_config_path() { return ".config/hypr/hyprland.conf"; }
std::filesystem::path get_backup_path(const std::filesystem::path& p) { return p.parent_path() / "hyprland.conf.backup"; }
Result<std::string> read_config() { return make_error("configuration commands are not available in this build yet"); }
Result<std::string> export_config() { return read_config(); }
Result<void> write_config(const std::string&) { return make_error("configuration commands are not available in this build yet"); }

}  // namespace tarnvik
