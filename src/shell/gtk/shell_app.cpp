/*
 * Starts the GTK shell: it checks for a window named "main", initialises GTK, then wires one
 * never-freed RunningShell together before loading the page and running the main loop. That wiring
 * covers the page scheme, downloads, the window and view, the services and router, and close
 * handling. Commands enter through the scheme and go to the router, events leave through the view,
 * and a committed load or the window's destruction tells the services the page changed.
 */
#include "shell/gtk/shell_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "lib/task_runtime.hpp"
#include "shell/gtk/gio_link_opener.hpp"
#include "shell/gtk/gtk_close.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/webkit_downloads.hpp"
#include "shell/gtk/webkit_scheme.hpp"
#include "shell/gtk/webkit_view.hpp"
#include "shell/page_origin.hpp"
#include "shell/secret_store.hpp"
#include "shell/serial_jobs.hpp"
#include "shell/shell_app_handle.hpp"
#ifdef TARNVIK_AUTOMATION
#include "shell/gtk/webkit_automation.hpp"
#endif

namespace tarnvik::shell {
namespace {

// Everything the running shell holds; it lives until the process ends.
struct RunningShell {
    explicit RunningShell(AppContext c) : context(std::move(c)) {}

    AppContext context;
    // Shared, because the scheme's app handle built in run() holds the same services.
    std::shared_ptr<ShellServices> services = std::make_shared<ShellServices>();
    std::unique_ptr<ShellRouter> router;
    PageSchemeHost scheme;
    // Owned by GTK; cleared by the on_gone callback once the window is destroyed, so nothing here
    // points at a dead widget.
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
};

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has none of the old one's handlers.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<RunningShell*>(data)->services->page_replaced();
}

PageViewOptions view_options(const WindowConfig& window) {
    PageViewOptions options;
    options.developer_tools = window.devtools;
#ifdef TARNVIK_AUTOMATION
    options.controlled_by_automation = launched_for_automation();
    options.console_to_stdout = true;
#endif
    return options;
}

}  // namespace

ShellBuilder& ShellBuilder::add_extension(Extension extension) {
    extensions_.push_back(std::move(extension));
    return *this;
}

ShellBuilder& ShellBuilder::set_command_handler(ProgramCommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Result<void> ShellBuilder::run(AppContext context) {
    const WindowConfig* main_config = context.window("main");
    // Checked before GTK is touched, so a missing window is reported without needing a display.
    if (!main_config) return make_error("the context configures no window \"main\"");

#ifndef TARNVIK_AUTOMATION
    // This build offers no developer tools, also not through the engine's
    // remote inspector.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
#endif
    g_set_prgname(context.package.package_name.c_str());
    g_set_application_name(context.config.product_name.c_str());
    // gtk_init_check returns false instead of exiting when no display opens, which lets run()
    // report it as an error.
    if (!gtk_init_check(nullptr, nullptr))
        return make_error("cannot open a display (neither DISPLAY nor WAYLAND_DISPLAY names one that answers)");

    // Never freed: the signal handlers, callbacks and scheme registered below keep pointers into
    // it for the rest of the process.
    auto* shell = new RunningShell(std::move(context));
    // Looked up again because the context was moved into the shell; the earlier pointer referred
    // into the moved-from object.
    main_config = shell->context.window("main");

    WebKitWebContext* web_context = webkit_web_context_get_default();
    // The scheme and the automation permission must be in place before the
    // first web process starts.
    shell->scheme.assets = &shell->context.assets;
    shell->scheme.app = std::make_shared<ShellAppHandle>(shell->services);
    register_page_scheme(web_context, &shell->scheme);
    route_downloads_to_user_folder(web_context);
    const PageViewOptions options = view_options(*main_config);
#ifdef TARNVIK_AUTOMATION
    WebKitWebView** automation_view = options.controlled_by_automation ? allow_automation(web_context) : nullptr;
#endif

    shell->window = create_gtk_window(*main_config, shell->context.window_icon);
    shell->view = create_page_view(web_context, options);
    shell->scheme.main_view = shell->view;
#ifdef TARNVIK_AUTOMATION
    if (automation_view) *automation_view = shell->view;
#endif

    shell->services->page.set_sender([view = shell->view](const std::string& batch, std::function<void()> done) {
        deliver_page_events(view, batch, std::move(done));
    });
    shell->services->open_link = &open_with_default_browser;
    auto secrets = std::make_shared<SecretStore>();
    shell->services->keep_secret = [secrets](const std::string& token) { return secrets->keep(token); };
    shell->services->read_secret = [secrets] { return secrets->read(); };
    shell->services->remove_secret = [secrets] { return secrets->remove(); };
    shell->services->run_blocking = one_at_a_time_on(task_runtime());
    // Built only after every service is filled in; the router shares the same services object, and
    // extensions are added in the builder's order.
    shell->router = std::make_unique<ShellRouter>(handler_, shell->services);
    for (const Extension& e : extensions_) shell->router->add_extension(e);
    // The raw router pointer stays valid because the never-freed shell owns the router.
    shell->scheme.route = [router = shell->router.get()](CommandRequest&& r) { router->route(std::move(r)); };

    // The shell itself is the signal data, which is why it has to outlive the view.
    g_signal_connect(shell->view, "load-changed", G_CALLBACK(on_load_changed), shell);
    // Events of installs that outlive the window are dropped; nothing may
    // reach the destroyed page.
    quit_when_closed_and_idle(shell->window, [shell] {
        shell->services->page_closed();
        shell->scheme.main_view = nullptr;
        shell->view = nullptr;
        shell->window = nullptr;
    });
    gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));

    // The content path is joined to the page origin with one slash, e.g. content "index.html"
    // loads page_origin followed by "/index.html".
    const std::string uri = std::string(page_origin) + "/" + main_config->content;
    webkit_web_view_load_uri(shell->view, uri.c_str());
    gtk_widget_show_all(GTK_WIDGET(shell->window));
    // Blocks until the close handling quits the loop; only then does run() return success.
    gtk_main();
    return success();
}

}  // namespace tarnvik::shell
