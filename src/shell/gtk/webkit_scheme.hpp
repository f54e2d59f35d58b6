#pragma once
#include <webkit2/webkit2.h>

#include <functional>

#include "lib/command_request.hpp"
#include "shell/asset_table.hpp"
#include "shell/call_order.hpp"
#include "shell/shell_app_handle.hpp"

namespace tarnvik::shell {

// What the page scheme serves: the embedded files, and command calls from
// the window "main" while it shows the embedded page.
struct PageSchemeHost {
    const AssetTable* assets = nullptr;
    WebKitWebView* main_view = nullptr;
    std::shared_ptr<ShellAppHandle> app;
    std::function<void(CommandRequest&&)> route;
    // Routes calls in the order they arrived.
    CallOrder calls;
};

// Registers the page scheme on the context as secure and CORS-enabled. The
// host must outlive the context.
void register_page_scheme(WebKitWebContext* context, PageSchemeHost* host);

}  // namespace tarnvik::shell
