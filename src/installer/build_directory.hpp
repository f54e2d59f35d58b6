#pragma once
#include <filesystem>

#include "lib/result.hpp"

namespace tarnvik {

// `.cache/tarnvik-build` under `home`, or under "/tmp" when `home` is unset
// (null) or not valid UTF-8.
std::filesystem::path build_directory(const char* home);

// Creates `dir` and its missing parents (0777 less the umask); an existing
// directory is fine. The error is the system's description.
Result<void> create_dir_all(const std::filesystem::path& dir);

}  // namespace tarnvik
