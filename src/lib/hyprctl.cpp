/*
 * Wraps hyprctl runs as Results: a failed start gets a lead-in, a nonzero exit gives failure_text,
 * and otherwise standard output comes back decoded lossily. The queries return that text as is,
 * while setting and reloading also pass it through require_ok.
 */
#include "lib/hyprctl.hpp"

#include "lib/process.hpp"

namespace tarnvik {
namespace {

// A zero exit whose answer is not Hyprland's "ok" is a refusal; the answer is
// the error text.
Result<std::string> require_ok(Result<std::string> answer) {
    // An error result passes through untouched, so a failed run keeps its own message.
    if (answer && !is_hyprland_ok(answer.value())) return make_error(std::move(answer).value());
    return answer;
}

}  // namespace

Result<std::string> hyprctl(const std::vector<std::string>& args) {
    auto ran = process::run("hyprctl", args);
    if (!ran) return make_error("Failed to execute hyprctl: " + ran.error());
    const process::Captured& c = ran.value();
    if (!c.status.success()) return make_error(process::failure_text(c));
    return process::decode_lossy(c.out);
}

Result<std::string> get_option(const std::string& option) { return hyprctl({"getoption", option, "-j"}); }

Result<std::string> get_monitors() { return hyprctl({"monitors", "-j"}); }

Result<std::string> get_workspaces() { return hyprctl({"workspaces", "-j"}); }

Result<std::string> apply_setting(const std::string& keyword, const std::string& value) {
    return require_ok(hyprctl({"keyword", keyword, value}));
}

Result<std::string> reload_hyprland() { return require_ok(hyprctl({"reload"})); }

bool is_hyprland_ok(const std::string& output) {
    std::string_view s = output;
    // Example: "ok\r\n" and "ok\n" both become "ok" and pass, but "ok\n\n" loses only one line end
    // and fails.
    if (s.ends_with("\r\n"))
        s.remove_suffix(2);
    else if (s.ends_with('\n'))
        s.remove_suffix(1);
    return s == "ok";
}

}  // namespace tarnvik
