#include "shell/ipc_gate.hpp"

#include <algorithm>
#include <cctype>

#include "shell/page_origin.hpp"

namespace tarnvik::shell {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<PayloadKind> payload_kind(std::string_view content_type) {
    std::string media(content_type.substr(0, content_type.find(';')));
    media.erase(std::remove_if(media.begin(), media.end(), [](unsigned char c) { return std::isspace(c); }),
                media.end());
    std::transform(media.begin(), media.end(), media.begin(), [](unsigned char c) { return std::tolower(c); });
    if (media == "application/json") return PayloadKind::Json;
    if (media == "application/octet-stream") return PayloadKind::Bytes;
    return std::nullopt;
}

// The caller's own origin: the engine sends Origin on cross-origin requests
// (and with an opaque caller as "null"); a same-origin request may come
// without it, and then its Referer names the calling document.
bool caller_is_page(const IpcRequestFacts& f) {
    if (f.origin) return *f.origin == page_origin;
    return f.referer && is_page_origin(*f.referer);
}

}  // namespace

bool is_ipc_path(std::string_view path) { return path.starts_with(ipc_path_prefix); }

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hex_value(text[i + 1]);
        const int lo = hex_value(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

Result<IpcCall> admit_ipc_request(const IpcRequestFacts& f) {
    if (!f.from_main_view) return make_error("commands are accepted only from the window \"main\"");
    if (!is_page_origin(f.main_view_uri)) return make_error("the window \"main\" does not show the embedded page");
    if (!caller_is_page(f)) return make_error("the caller is not the embedded page");
    if (f.method != "POST") return make_error("commands must be sent with POST");
    // A cross-origin "no-cors" request can only carry simple content types,
    // so insisting on these keeps such requests out even without an Origin.
    std::optional<PayloadKind> kind = f.content_type ? payload_kind(*f.content_type) : std::nullopt;
    if (!kind) return make_error("commands must carry application/json or application/octet-stream");
    if (!is_ipc_path(f.path)) return make_error("not a command path");
    // An empty name goes on like any other name that is no command, to be
    // refused by name.
    auto command = percent_decode(f.path.substr(ipc_path_prefix.size()));
    if (!command) return make_error("malformed command name");
    return IpcCall{std::move(*command), *kind};
}

}  // namespace tarnvik::shell
