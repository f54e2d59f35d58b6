#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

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

// Takes out of a context menu what the shell refuses (inspection, new
// windows) and what would navigate the page (Back, Forward, Stop, Reload).
void leave_out_of_the_menu(WebKitContextMenu* menu);

// Hands one batch of events (JSON text) to the receiver the page's own bridge
// module installed, in the main frame only; done() runs once the page has
// applied it and drawn (the receiver's promise), or at once when the view
// shows no page of ours.
void deliver_page_events(WebKitWebView* view, const std::string& batch_json, std::function<void()> done);

}  // namespace tarnvik::shell
