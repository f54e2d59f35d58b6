#pragma once
// The update's work directory and the archive file written into it.
#include <filesystem>
#include <string_view>

#include "lib/result.hpp"

namespace tarnvik::update {

// TMPDIR when set (set but empty: the current directory), else "/tmp"; made
// absolute so that no path handed to a child program reads as an option.
std::filesystem::path temp_directory();

// "tarnvik_update" in temp_directory().
std::filesystem::path work_directory();

// Removes whatever is at `dir`, then creates it afresh (and its missing
// parents). The last component is created exclusively, so a directory or
// link that appears in between is refused rather than written into.
Result<void> prepare_work_directory(const std::filesystem::path& dir);

// Creates or truncates `file` (never through a symbolic link) and writes all
// of `bytes` to it.
Result<void> write_new_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tarnvik::update
