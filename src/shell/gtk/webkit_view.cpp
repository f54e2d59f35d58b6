#include "shell/gtk/webkit_view.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "shell/page_origin.hpp"

namespace tarnvik::shell {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (uri && navigation_may_start(uri)) return FALSE;
            std::fprintf(stderr, "tarnvik: refused a navigation to %s\n", uri ? uri : "(no address)");
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            // The navigation decision does not say which frame navigates; the
            // response decision does, and comes before anything is shown.
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
            const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
            if (uri && is_page_document(uri)) return FALSE;
            std::fprintf(stderr, "tarnvik: refused to leave the embedded page for %s\n", uri ? uri : "(no address)");
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        default: return FALSE;
    }
}

// A document that comes without a response (about:srcdoc, which frames of
// the page load) passes where navigations start, since the engine does not
// say there which frame navigates. Should one replace the page in the main
// frame, the page is shown again at once.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && is_page_document(uri)) return;
    std::fprintf(stderr, "tarnvik: the window left the embedded page for %s; showing the embedded page again\n",
                 uri ? uri : "(no address)");
    webkit_web_view_load_uri(view, std::string(entry_uri).c_str());
}

// What the shell refuses, and what would navigate the page: a page loaded
// afresh forgets what it showed, an install under way among it.
bool left_out_of_the_menu(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW: return true;
        default: return false;
    }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    leave_out_of_the_menu(menu);
    return webkit_context_menu_get_n_items(menu) == 0;  // nothing left: show no menu
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void on_close(WebKitWebView* view, gpointer) {
    if (GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view)); GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
}

// Crashes since the page last finished loading: a page that takes its web
// process down as it loads is not loaded again for ever.
constexpr const char* crashes_key = "tarnvik-crashes-since-load";
constexpr std::uintptr_t most_reloads = 3;

void on_load_finished(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) g_object_set_data(G_OBJECT(view), crashes_key, nullptr);
}

// A web process that ended unasked leaves a frozen frame; the page comes
// back in a new one, and asks the backend what is under way.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    const bool asked = reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API;
    std::fprintf(stderr, "tarnvik: the page's web process ended (%s)\n",
                 reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed"
                 : asked                              ? "terminated"
                                                      : "out of memory");
    if (asked) return;
    auto crashes = reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(view), crashes_key)) + 1;
    g_object_set_data(G_OBJECT(view), crashes_key, reinterpret_cast<gpointer>(crashes));
    if (crashes > most_reloads) {
        std::fprintf(stderr, "tarnvik: the page ended its web process %ju times while loading; not loading it again\n",
                     static_cast<std::uintmax_t>(crashes));
        return;
    }
    webkit_web_view_load_uri(view, std::string(entry_uri).c_str());
}

void on_events_delivered(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    if (error) {
        std::fprintf(stderr, "tarnvik: events did not reach the page: %s\n", error->message);
        g_error_free(error);
    }
    (*done)();
}

}  // namespace

void leave_out_of_the_menu(WebKitContextMenu* menu) {
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* l = items; l; l = l->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
        if (left_out_of_the_menu(webkit_context_menu_item_get_stock_action(item)))
            webkit_context_menu_remove(menu, item);
    }
    g_list_free(items);
}

WebKitWebView* create_page_view(WebKitWebContext* context, const PageViewOptions& options) {
    WebKitSettings* settings = webkit_settings_new();
    g_object_set(settings, "enable-developer-extras", options.developer_tools ? TRUE : FALSE, "enable-javascript", TRUE,
                 "javascript-can-open-windows-automatically", FALSE, "enable-write-console-messages-to-stdout",
                 options.console_to_stdout ? TRUE : FALSE, nullptr);
    // The page is a plain form with a spinner: painted on the CPU it keeps
    // its frames and saves the web process most of its memory (GL layers
    // and their buffers cost over 100 MiB with a software GL).
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                              "is-controlled-by-automation",
                                              options.controlled_by_automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_finished), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_close), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
    return view;
}

void deliver_page_events(WebKitWebView* view, const std::string& batch_json, std::function<void()> done) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !is_page_origin(uri)) return done();
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "batch", g_variant_new_string(batch_json.c_str()));
    static constexpr char body[] =
        "const receiver = globalThis.__tarnvikEvents;"
        "if (receiver && typeof receiver.deliver === 'function') return receiver.deliver(batch);";
    webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_builder_end(&args), nullptr, nullptr,
                                                   nullptr, &on_events_delivered,
                                                   new std::function<void()>(std::move(done)));
}

}  // namespace tarnvik::shell
