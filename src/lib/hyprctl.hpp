#pragma once
#include <string>
#include <vector>

#include "lib/result.hpp"

namespace tarnvik {

// Runs hyprctl with the argument list; standard output on success, standard
// error (unchanged) on failure.
Result<std::string> hyprctl(const std::vector<std::string>& args);

Result<std::string> get_option(const std::string& option);
Result<std::string> get_monitors();
Result<std::string> get_workspaces();

// hyprctl exits with 0 after any answer from Hyprland and prints a refusal on
// standard output, so these two also need Hyprland's own "ok".
Result<std::string> apply_setting(const std::string& keyword, const std::string& value);
Result<std::string> reload_hyprland();

// True when hyprctl's standard output, less one trailing line end, is "ok".
bool is_hyprland_ok(const std::string& output);

}  // namespace tarnvik
