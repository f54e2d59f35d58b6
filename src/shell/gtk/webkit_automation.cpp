/*
 * Turns on WebKit automation for the context, and for each session that starts, labels it with a
 * fixed application name and version. That session's request for a browsing context is then
 * answered from a slot the caller fills with the view.
 */
#include "shell/gtk/webkit_automation.hpp"

namespace tarnvik::shell {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    // The window "main" is the one browsing context; a second request gets none.
    auto** slot = static_cast<WebKitWebView**>(data);
    WebKitWebView* view = *slot;
    *slot = nullptr;
    return view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "tarnvik");
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool launched_for_automation() { return g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr; }

WebKitWebView** allow_automation(WebKitWebContext* context) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // Heap-allocated so the handler's data pointer stays valid after this function returns; it is
    // never freed.
    auto** slot = new WebKitWebView*(nullptr);  // lives as long as the context
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), slot);
    return slot;
}

}  // namespace tarnvik::shell
