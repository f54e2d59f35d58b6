#pragma once
#include <gtk/gtk.h>

#include <functional>

namespace tarnvik::shell {

// Ends the event loop once `window` is gone and no install runs any more.
// SIGTERM and SIGHUP close the window as the window manager's close does.
// `on_gone` runs on the main loop as the window is destroyed; whatever
// referred to the window or its page lets go of it there.
void quit_when_closed_and_idle(GtkWindow* window, std::function<void()> on_gone);

}  // namespace tarnvik::shell
