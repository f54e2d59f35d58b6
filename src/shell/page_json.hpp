#pragma once
// The page's command bodies as JSON values, with a nesting limit. The JSON
// library copies and writes values recursively, so a value nested deeper
// than the main thread's stack can take would end the program; and a body of
// nothing but "[" would have millions of arrays built on the main loop before
// it is found not to be JSON. No value the page sends nests anywhere near
// the limit.
#include <cstddef>
#include <string_view>

#include "lib/command_request.hpp"
#include "lib/result.hpp"

namespace tarnvik::shell {

inline constexpr std::size_t max_json_depth = 512;

// Whether the text opens more than `limit` arrays and objects inside one
// another. Stops at the first bracket past the limit; brackets inside
// strings do not count. Exact for valid JSON; on any other text it counts
// right up to the first error, which is as far as a parser gets.
bool nests_deeper_than(std::string_view text, std::size_t limit);

// The body's value, or the refusal text: too deep (checked before anything
// is built), or not valid JSON.
Result<Json> parse_page_json(std::string_view body);

}  // namespace tarnvik::shell
