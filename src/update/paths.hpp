#pragma once
// Where the new executable goes and which way it gets there.
#include <filesystem>
#include <vector>

#include "lib/result.hpp"

namespace tarnvik::update {

// The target of /proc/self/exe, unchanged.
Result<std::filesystem::path> get_current_exe_path();

// Below these the executable is replaced through pkexec.
std::vector<std::filesystem::path> default_system_directories();

// Whether `exe` starts with one of `dirs`, compared by whole path components
// ("/usr/local/bin" does, "/usrlocal/bin" does not).
bool in_system_directory(const std::filesystem::path& exe, const std::vector<std::filesystem::path>& dirs);

// `exe` with its extension replaced by "new", or ".new" appended when its
// last component has none (a leading dot is no extension).
std::filesystem::path staged_path(const std::filesystem::path& exe);

}  // namespace tarnvik::update
