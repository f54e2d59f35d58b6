#pragma once
#include <webkit2/webkit2.h>

namespace tarnvik::shell {

struct PageViewOptions {
    bool developer_tools = false;
    bool controlled_by_automation = false;
    bool console_to_stdout = false;
};

// The web view of the window "main": script on, no developer tools, no new
// windows, a context menu without inspection, and a main frame that never
// shows anything but the embedded page.
WebKitWebView* create_page_view(WebKitWebContext* context, const PageViewOptions& options);

// What the page's own bridge module installed to receive events; the shell
// calls it in the main frame only.
void deliver_page_event(WebKitWebView* view, unsigned long long handler, const char* payload_json);

}  // namespace tarnvik::shell
