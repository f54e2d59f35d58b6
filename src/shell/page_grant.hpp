#pragma once
// The page-access grant: which of the shell's own commands the embedded page
// in the window "main" may call. Fixed when the program is built.
#include <span>
#include <string_view>

namespace tarnvik::shell {

// Commands of the shell's core modules are named "shell:<module>.<command>",
// those of its extensions "ext:<extension>.<command>". Every other name is
// one of the program's own commands and not subject to the grant.
inline constexpr std::string_view core_command_prefix = "shell:";
inline constexpr std::string_view extension_command_prefix = "ext:";

bool is_shell_command(std::string_view name);

// Every granted command, core modules first, then the one extension command.
std::span<const std::string_view> page_grant();

bool page_grant_allows(std::string_view name);

}  // namespace tarnvik::shell
