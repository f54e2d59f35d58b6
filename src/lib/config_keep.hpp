#pragma once
// The user's own configuration outlives the program's saves. Every save
// replaces the whole file and the one backup holds only the text before it,
// so two saves in a row would lose a file written by hand. Before a text the
// program did not write itself is replaced, it is kept once beside the file
// under a name no later save touches. What the program wrote last is known
// by a record beside the file (a hash of the text), so this holds across runs.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "lib/result.hpp"

namespace tarnvik {

// ".hyprland.conf.tarnvik" beside the file.
std::filesystem::path own_text_record_path(const std::filesystem::path& config);

// `text` is the one the program last wrote to the file.
bool is_own_text(const std::filesystem::path& config, std::string_view text);

// Records `text` as the program's own. Best effort: a record that could not
// be written only makes the next save keep a copy it did not need.
void record_own_text(const std::filesystem::path& config, std::string_view text);

// Keeps `text` as "hyprland.conf.backup-<UTC date and time>" beside the file,
// with the permission bits `perm`, never over an existing file. Answers the
// copy's path; the error is the system's description.
Result<std::filesystem::path> keep_copy(const std::filesystem::path& config, std::string_view text, mode_t perm);

}  // namespace tarnvik
