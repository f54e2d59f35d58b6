#include "lib/os_error.hpp"

#include <cstring>

namespace tarnvik {

std::string os_error_text(int errnum) {
    char buf[256];
    // GNU strerror_r may return a static string instead of filling buf.
    const char* msg = strerror_r(errnum, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(errnum) + ")";
}

std::string os_error(const std::string& lead_in, int errnum) { return lead_in + ": " + os_error_text(errnum); }

}  // namespace tarnvik
