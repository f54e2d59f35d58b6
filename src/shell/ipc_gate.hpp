#pragma once
// Decides whether one request to the command path may reach any command. The
// page's bridge POSTs "<origin>/__ipc/<command>" with a JSON body; the engine
// fills in the request's Origin and Referer, which a script cannot forge.
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace tarnvik::shell {

struct IpcRequestFacts {
    std::string_view method;
    std::string_view path;  // as the engine gives it, still percent-encoded
    std::optional<std::string_view> content_type;
    std::optional<std::string_view> origin;   // the Origin header
    std::optional<std::string_view> referer;  // the Referer header
    bool from_main_view = false;              // the request came from the window "main"
    std::string_view main_view_uri;           // what that window shows now
};

enum class PayloadKind { Json, Bytes };

struct IpcCall {
    std::string command;
    PayloadKind payload = PayloadKind::Json;
};

bool is_ipc_path(std::string_view path);

// The call to make, or why the request is refused before any command runs.
Result<IpcCall> admit_ipc_request(const IpcRequestFacts& facts);

// "%41b" -> "Ab"; nothing for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace tarnvik::shell
