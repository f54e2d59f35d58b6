/*
 * Assembles the AppContext from build constants and the embedded page, with one window labelled
 * "main". window() finds a window by its label by searching the list in order.
 */
#include "shell/app_context.hpp"

#include "lib/build_settings.hpp"
#include "shell/embedded_page.hpp"
#include "shell/page_grant.hpp"

namespace tarnvik::shell {

// The pointer points into config.windows and stays valid only while that vector is not changed; it
// is null when no label matches.
const WindowConfig* AppContext::window(std::string_view label) const {
    for (const WindowConfig& w : config.windows)
        if (w.label == label) return &w;
    return nullptr;
}

AppContext build_app_context() {
    WindowConfig main;
    main.label = "main";
    main.title = "Tarnvik - Hyprland Configuration";
    main.content = "index.html";
    main.width = 1200;
    main.height = 800;
    main.min_width = 900;
    main.min_height = 600;

    AppContext ctx;
    ctx.config.product_name = "Tarnvik";
    ctx.config.version = build_settings::version;
    ctx.config.identifier = build_settings::app_id;
    ctx.config.windows.push_back(std::move(main));
    // The table keeps the spans returned by page_assets, so the embedded data must outlive the
    // context.
    ctx.assets = AssetTable(embedded::page_assets());
    ctx.allowed_script_hash = std::string(embedded::allowed_script_hash());
    ctx.window_icon = embedded::window_icon_rgba();
    ctx.package = PackageInfo{"Tarnvik", 1, 0, 0, "Hyprland Configuration GUI", {build_settings::author}, "tarnvik"};
    ctx.grant = page_grant();
    return ctx;
}

}  // namespace tarnvik::shell
