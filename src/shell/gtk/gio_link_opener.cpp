/*
 * Asks GIO to launch the default application for the address and turns a failure into an error
 * carrying GIO's message.
 */
#include "shell/gtk/gio_link_opener.hpp"

#include <gio/gio.h>

namespace tarnvik::shell {

Result<void> open_with_default_browser(const std::string& url) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return success();
    std::string why = error ? error->message : "no application handles the address";
    if (error) g_error_free(error);
    return make_error(why);
}

}  // namespace tarnvik::shell
