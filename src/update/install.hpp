#pragma once
// Puts the unpacked executable in place of the running one.
#include <filesystem>

#include "lib/result.hpp"

namespace tarnvik::update {

struct InstallPaths {
    std::filesystem::path new_executable;  // unpacked, in the work directory
    std::filesystem::path staged;          // beside the running executable
    std::filesystem::path target;          // the running executable
};

// Copy to the staged path, 0755, rename onto the target in one step.
Result<void> install_direct(const InstallPaths& paths);

// The same three steps as `pkexec cp`, `pkexec chmod +x` and `pkexec mv`,
// each inheriting the terminal so that the polkit agent can ask.
Result<void> install_elevated(const InstallPaths& paths);

}  // namespace tarnvik::update
