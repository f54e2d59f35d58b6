/*
 * Keeps a fixed list of the command names the embedded page is granted, and answers two questions
 * about a name. The first is whether it is shell-named at all, checked by prefix. The second is
 * whether the page may call it, checked by exact match against the list. The list lives in one
 * constant array that page_grant exposes and page_grant_allows searches, so the two always agree.
 * Nothing here decodes, trims or lowercases a name.
 */
#include "shell/page_grant.hpp"

#include <algorithm>
#include <array>

namespace tarnvik::shell {
namespace {

// The default command sets of the nine core modules, the secret store's three
// commands and the opener's link opening; nothing else of the extensions is
// granted.
constexpr std::array<std::string_view, 92> grant = {
    // app: 7
    "shell:app.version",
    "shell:app.name",
    "shell:app.shell_version",
    "shell:app.identifier",
    "shell:app.show",
    "shell:app.hide",
    "shell:app.set_theme",
    // event: 4
    "shell:event.listen",
    "shell:event.unlisten",
    "shell:event.emit",
    "shell:event.emit_to",
    // image: 5
    "shell:image.new",
    "shell:image.from_bytes",
    "shell:image.from_path",
    "shell:image.rgba",
    "shell:image.size",
    // menu: 22
    "shell:menu.create",
    "shell:menu.destroy",
    "shell:menu.append_item",
    "shell:menu.prepend_item",
    "shell:menu.insert_item",
    "shell:menu.remove_item",
    "shell:menu.remove_item_at",
    "shell:menu.list_items",
    "shell:menu.find_item",
    "shell:menu.show_popup",
    "shell:menu.build_default",
    "shell:menu.attach_to_app",
    "shell:menu.attach_to_window",
    "shell:menu.item_label",
    "shell:menu.set_item_label",
    "shell:menu.item_enabled",
    "shell:menu.set_item_enabled",
    "shell:menu.set_item_shortcut",
    "shell:menu.item_checked",
    "shell:menu.set_item_checked",
    "shell:menu.set_item_icon",
    "shell:menu.set_item_role",
    // path: 8
    "shell:path.resolve_directory",
    "shell:path.resolve",
    "shell:path.normalize",
    "shell:path.join",
    "shell:path.dirname",
    "shell:path.extname",
    "shell:path.basename",
    "shell:path.is_absolute",
    // resources: 1
    "shell:resources.close",
    // tray: 11
    "shell:tray.create",
    "shell:tray.remove",
    "shell:tray.set_icon",
    "shell:tray.set_menu",
    "shell:tray.set_tooltip",
    "shell:tray.set_title",
    "shell:tray.set_visible",
    "shell:tray.set_icon_template",
    "shell:tray.set_menu_on_left_click",
    "shell:tray.find",
    "shell:tray.remove_all",
    // webview: 4
    "shell:webview.create",
    "shell:webview.list",
    "shell:webview.print",
    "shell:webview.set_zoom",
    // window: 26
    "shell:window.list",
    "shell:window.current",
    "shell:window.title",
    "shell:window.set_title",
    "shell:window.inner_size",
    "shell:window.set_size",
    "shell:window.set_min_size",
    "shell:window.set_max_size",
    "shell:window.position",
    "shell:window.set_position",
    "shell:window.is_visible",
    "shell:window.show",
    "shell:window.hide",
    "shell:window.focus",
    "shell:window.close",
    "shell:window.minimize",
    "shell:window.unminimize",
    "shell:window.maximize",
    "shell:window.unmaximize",
    "shell:window.is_maximized",
    "shell:window.set_fullscreen",
    "shell:window.is_fullscreen",
    "shell:window.set_resizable",
    "shell:window.set_decorations",
    "shell:window.set_always_on_top",
    "shell:window.start_dragging",
    // the secret store, which keeps the page's theme-server login token
    "shell:secret.keep",
    "shell:secret.read",
    "shell:secret.remove",
    // the opener extension's link opening
    "ext:opener.open_url",
};

}  // namespace

// True for any name under either prefix, granted or not, including the bare prefix itself. It says
// only which namespace a name claims; page_grant_allows decides whether the page may call it.
bool is_shell_command(std::string_view name) {
    return name.starts_with(core_command_prefix) || name.starts_with(extension_command_prefix);
}

// The span views the static array itself, so it stays valid for the program's whole life and
// nothing is copied. Its length is the array's declared size, so adding a name without raising
// that size fails to compile.
std::span<const std::string_view> page_grant() { return grant; }

// A linear scan over the whole list on each call, exact and case-sensitive. For example,
// "shell:window.set_title" matches, while "shell:window.Set_Title" or "shell:window" does not.
bool page_grant_allows(std::string_view name) { return std::find(grant.begin(), grant.end(), name) != grant.end(); }

}  // namespace tarnvik::shell
