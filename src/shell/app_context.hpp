#pragma once
// The start-up bundle: everything the shell needs to open its one window,
// built once from constant data before the window opens.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_table.hpp"

namespace tarnvik::shell {

struct WindowConfig {
    std::string label;
    std::string title;
    std::string content;  // page file shown, relative to the page origin
    int width = 0;        // inner size, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool resizable = true;
    bool decorations = true;
    bool centered = false;
    bool devtools = false;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    bool inject_global_bridge = false;
    std::string content_security_policy;  // empty: the served files carry none
};

struct PackageInfo {
    std::string name;
    int major = 0, minor = 0, patch = 0;
    std::string description;
    std::vector<std::string> authors;
    std::string package_name;
};

inline constexpr int window_icon_size = 32;

struct AppContext {
    AppConfig config;
    AssetTable assets;
    std::string allowed_script_hash;
    std::span<const std::uint8_t> window_icon;  // window_icon_size^2 RGBA pixels
    PackageInfo package;
    std::span<const std::string_view> grant;

    const WindowConfig* window(std::string_view label) const;
};

// Built from the constants and the embedded page; reads nothing at run time.
AppContext build_app_context();

}  // namespace tarnvik::shell
