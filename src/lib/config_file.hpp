#pragma once
#include <filesystem>
#include <string>

#include "lib/result.hpp"

namespace tarnvik {

// .config/hypr/hyprland.conf under HOME ("/home" when unset or not UTF-8),
// worked out afresh on every call.
std::filesystem::path get_config_path();
// hyprland.conf.backup beside it.
std::filesystem::path get_backup_path(const std::filesystem::path& config_path);

Result<std::string> read_config();
Result<std::string> export_config();

// Copies an existing file to the backup, then rewrites the file in place. A
// text the program did not write itself is first kept for good beside the
// file (config_keep.hpp). A file that cannot be opened for writing stops the
// save before any copy is made; the backup is written beside the old one and
// renamed over it. A rewrite that fails part-way puts the old text back
// before reporting.
Result<void> write_config(const std::string& content);

}  // namespace tarnvik
