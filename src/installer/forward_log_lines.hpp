#pragma once
#include <string>

#include "lib/app_handle.hpp"
#include "lib/unique_fd.hpp"

namespace tarnvik {

// Sends one "install-log" event per line read from `pipe`, as soon as the line
// is complete, with `prefix` in front. Returns at end of file (or on a read
// error), closing the pipe. Lines that are not valid UTF-8 are skipped.
void forward_log_lines(UniqueFd pipe, const AppHandlePtr& app, const std::string& prefix);

}  // namespace tarnvik
