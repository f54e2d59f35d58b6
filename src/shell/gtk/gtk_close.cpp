#include "shell/gtk/gtk_close.hpp"

#include <glib-unix.h>
#include <signal.h>

#include <utility>

#include "lib/running_installs.hpp"

namespace tarnvik::shell {
namespace {

// Lives until the process ends, as the signal sources do.
struct Closing {
    GtkWindow* window = nullptr;
    std::function<void()> on_gone;
};

gboolean quit_loop(gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* closing = static_cast<Closing*>(data);
    closing->window = nullptr;
    if (auto gone = std::exchange(closing->on_gone, nullptr)) gone();
    // Without the window the loop goes on until the installs end, so their
    // children's output is still read (and dropped) to its last line: a child
    // whose pipe lost its reader would die of SIGPIPE half-way. With none
    // running this quits at once, from inside this handler.
    RunningInstalls::process().when_none([] { g_main_context_invoke(nullptr, &quit_loop, nullptr); });
}

gboolean on_close_signal(gpointer data) {
    auto* closing = static_cast<Closing*>(data);
    if (closing->window) gtk_widget_destroy(GTK_WIDGET(closing->window));
    // Kept installed: a second signal while installs finish changes nothing.
    return G_SOURCE_CONTINUE;
}

}  // namespace

void quit_when_closed_and_idle(GtkWindow* window, std::function<void()> on_gone) {
    auto* closing = new Closing{window, std::move(on_gone)};
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), closing);
    g_unix_signal_add(SIGTERM, &on_close_signal, closing);
    g_unix_signal_add(SIGHUP, &on_close_signal, closing);
}

}  // namespace tarnvik::shell
