/*
 * Builds an unshown top-level GTK window from one window configuration: title, default size, a
 * minimum-size hint, resizability, decorations, centering and an optional icon.
 */
#include "shell/gtk/gtk_window.hpp"

#include "shell/gtk/g_object_ptr.hpp"

namespace tarnvik::shell {
namespace {

void set_icon(GtkWindow* window, std::span<const std::uint8_t> rgba) {
    constexpr int side = window_icon_size;
    // The pixels must be exactly side × side RGBA bytes; any other length leaves the window
    // without an icon rather than handing GdkPixbuf a buffer shorter than it reads.
    if (rgba.size() != static_cast<std::size_t>(side * side * 4)) return;
    // The bundle lives as long as the process, so the pixels need no copy.
    auto pixbuf = GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, side, side, side * 4, nullptr, nullptr));
    // The window keeps its own reference to the icon, so dropping the adopted one at scope end is
    // fine.
    gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

GtkWindow* create_gtk_window(const WindowConfig& config, std::span<const std::uint8_t> icon_rgba) {
    auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_position(window, config.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    set_icon(window, icon_rgba);
    return window;
}

}  // namespace tarnvik::shell
