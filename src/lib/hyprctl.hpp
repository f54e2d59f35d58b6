#pragma once
#include <string>
#include <vector>

#include "result.hpp"

namespace tarnvik {

// Runs hyprctl with the argument list; standard output on success, standard
// error (unchanged) on failure.
Result<std::string> hyprctl(const std::vector<std::string>& args);

Result<std::string> get_option(const std::string& option);
Result<std::string> get_monitors();
Result<std::string> apply_setting(const std::string& keyword, const std::string& value);
Result<std::string> get_workspaces();
Result<std::string> reload_hyprland();

}  // namespace tarnvik
