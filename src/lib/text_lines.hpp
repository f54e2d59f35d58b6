#pragma once
#include <string_view>
#include <vector>

namespace tarnvik {

// Lines of a text: each ends at a line feed, which goes with a carriage
// return just before it. A last line without a line feed counts and keeps
// its carriage return; a final line feed adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace tarnvik
