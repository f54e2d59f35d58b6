#pragma once
#include <string>
#include <string_view>

namespace tarnvik {

// Decodes bytes as UTF-8, each invalid sequence (its maximal invalid
// subpart) replaced by U+FFFD; nothing else changes.
std::string decode_utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

}  // namespace tarnvik
