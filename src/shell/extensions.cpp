#include "shell/extensions.hpp"

#include <algorithm>
#include <cctype>

#include "lib/command_args.hpp"
#include "shell/page_origin.hpp"

namespace tarnvik::shell {
namespace {

void open_url(const Json& args, ShellServices& s, Responder& respond) {
    auto url = ArgReader(args, "ext:opener.open_url").text("url");
    if (!url) return respond.reject(url.error());
    if (!is_openable_url(url.value()))
        return respond.reject("Not allowed to open " + url.value() + ": only http and https addresses open");
    if (!s.open_link) return respond.reject("Link opening is not available");
    auto opened = s.open_link(url.value());
    if (!opened) return respond.reject("Failed to open " + url.value() + ": " + opened.error());
    respond.resolve(Json(nullptr));
}

}  // namespace

bool is_openable_url(std::string_view url) {
    auto origin = origin_of(url);
    if (!origin) return false;
    if (!origin->starts_with("http://") && !origin->starts_with("https://")) return false;
    // Nothing the launcher could read as a second argument or a control code.
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

Extension opener_extension() { return {"opener", {{"open_url", &open_url}}}; }

// Registered with their defaults; the grant lets the page call none of their
// commands, so they bring none here.
Extension file_system_extension() { return {"fs", {}}; }
Extension dialog_extension() { return {"dialog", {}}; }
Extension http_extension() { return {"http", {}}; }

}  // namespace tarnvik::shell
