#pragma once
#include <string>
#include <string_view>

namespace tarnvik::update {

// The reason phrase of the HTTP status code in the IANA registry; empty when
// the code is unassigned or marked unused there.
std::string_view reason_phrase(long status);

// "404 Not Found"; "<unknown status code>" stands in for a missing phrase.
std::string status_text(long status);

}  // namespace tarnvik::update
