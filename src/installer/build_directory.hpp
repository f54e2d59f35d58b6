#pragma once
#include <filesystem>

#include "lib/result.hpp"

namespace tarnvik {

// What the build directory hangs from: `home`, or "/tmp" when `home` is unset
// (null) or not valid UTF-8.
std::filesystem::path build_base(const char* home);

inline constexpr const char* build_subdir = ".cache/tarnvik-build";

// build_subdir below build_base(home).
std::filesystem::path build_directory(const char* home);

// Makes `base`/`below` a directory that nobody but the user can change: each
// directory from `base` down is created when missing and refused when
// another user owns it or others may write to it (the base itself, /tmp for
// one, is not judged; a missing base is created with its parents). The error
// is the description alone.
Result<void> make_private_dirs(const std::filesystem::path& base, const std::filesystem::path& below);

}  // namespace tarnvik
