#pragma once
#include <string>
#include <string_view>

#include "lib/text_file.hpp"

namespace tarnvik {

// Colour code, tag, reset, a blank, the message and a line end, in one write
// to standard output, whether or not it is a terminal.
void print_colored(std::string_view colour, std::string_view tag, std::string_view message);

void print_help();
void print_version();

// The error number of the first write to standard output that failed, or 0.
int stdout_write_error();

}  // namespace tarnvik
