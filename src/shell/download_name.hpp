#pragma once
// Where a download from the page lands: the suggested name inside the user's
// download folder, numbered when that name is taken, never an existing file.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnvik::shell {

// The page chooses the suggested name, so only its last path component
// counts, and names that would leave the folder become "download".
std::string safe_download_name(std::string_view suggested);

// "hyprland.conf", 2 -> "hyprland (2).conf"; "archive.tar.gz", 1 -> "archive (1).tar.gz".
std::string numbered_name(std::string_view name, unsigned n);

// The first of name, "name (1)", "name (2)", ... that does not exist yet.
std::optional<std::filesystem::path> free_download_path(
    const std::filesystem::path& dir, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace tarnvik::shell
