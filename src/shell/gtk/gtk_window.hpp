#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <span>

#include "shell/app_context.hpp"

namespace tarnvik::shell {

// The native window for one configured window: title, inner size, minimum
// size, icon. Not shown yet.
GtkWindow* create_gtk_window(const WindowConfig& config, std::span<const std::uint8_t> icon_rgba);

}  // namespace tarnvik::shell
