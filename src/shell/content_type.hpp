#pragma once
#include <string_view>

namespace tarnvik::shell {

// The content type a served file gets, by the extension of its path.
std::string_view content_type_for(std::string_view path);

}  // namespace tarnvik::shell
