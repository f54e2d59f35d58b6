#pragma once
// Reading the arguments of the shell's own commands.
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/command_request.hpp"
#include "lib/result.hpp"

namespace tarnvik::shell {

Result<std::string> text_arg(const Json& args, std::string_view command, std::string_view key);
// A whole number from 1 to 2^53 (what a page's number holds exactly).
Result<std::uint64_t> id_arg(const Json& args, std::string_view command, std::string_view key);

}  // namespace tarnvik::shell
