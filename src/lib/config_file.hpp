#pragma once
#include <filesystem>
#include <string>

#include "result.hpp"

namespace tarnvik {

// .config/hypr/hyprland.conf under HOME ("/home" when unset or not UTF-8).
std::filesystem::path get_config_path();
std::filesystem::path get_backup_path(const std::filesystem::path& config_path);

Result<std::string> read_config();
Result<std::string> export_config();
Result<void> write_config(const std::string& content);

}  // namespace tarnvik
