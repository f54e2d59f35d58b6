#pragma once
#include <string>

namespace tarnvik {

// The system's description of an OS error: the C library's message for the
// number, then " (os error N)".
std::string os_error_text(int errnum);

// "{lead_in}: {os_error_text(errnum)}".
std::string os_error(const std::string& lead_in, int errnum);

}  // namespace tarnvik
