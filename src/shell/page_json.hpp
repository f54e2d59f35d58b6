#pragma once
// The page's command bodies as JSON values, within two limits. The JSON
// library copies and writes values recursively, so a value nested deeper
// than the main thread's stack can take would end the program; and a body of
// nothing but "[" or "0," would have millions of values built on the main
// loop before it is refused or used. No body the page sends comes anywhere
// near either limit (its one large argument, a configuration text, is a
// single value).
#include <cstddef>
#include <string_view>

#include "lib/command_request.hpp"
#include "lib/result.hpp"

namespace tarnvik::shell {

inline constexpr std::size_t max_json_depth = 512;
inline constexpr std::size_t max_json_values = 1000;

enum class JsonLimit { None, Depth, Values };

// The first limit the text passes: more than `max_depth` arrays and objects
// inside one another, or more than `max_values` values (counted by the
// commas between them). Stops there; nothing inside strings counts. Exact
// for valid JSON; on any other text it counts right up to the first error,
// which is as far as a parser gets.
JsonLimit first_limit_passed(std::string_view text, std::size_t max_depth, std::size_t max_values);

// The body's value, or the refusal text: past a limit (checked before
// anything is built), or not valid JSON.
Result<Json> parse_page_json(std::string_view body);

}  // namespace tarnvik::shell
