#pragma once
// Where the embedded page lives, and how addresses are compared with it.
#include <optional>
#include <string>
#include <string_view>

namespace tarnvik::shell {

inline constexpr std::string_view page_scheme = "tarnvik";
inline constexpr std::string_view page_host = "localhost";
inline constexpr std::string_view page_origin = "tarnvik://localhost";
inline constexpr std::string_view entry_uri = "tarnvik://localhost/index.html";
// Requests under this path carry command calls instead of asking for a file.
inline constexpr std::string_view ipc_path_prefix = "/__ipc/";

// "scheme://host[:port]" with scheme and host in lower case; nothing for an
// address without an authority, with user information, or that does not parse.
std::optional<std::string> origin_of(std::string_view url);

// The address lies on the embedded page's origin.
bool is_page_origin(std::string_view url);

// A document the main frame may show: the embedded page itself, or an object
// address the page created (downloads of generated files).
bool is_page_document(std::string_view url);

// Whether a navigation may go ahead before its response is seen. The engine
// does not say there which frame navigates, and documents that come without
// a response (about:blank) would otherwise replace the page unchecked; frames
// keep their documents written in place (about:srcdoc).
bool navigation_may_start(std::string_view url);

}  // namespace tarnvik::shell
