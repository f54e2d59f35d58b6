/*
 * When the context starts a download, two handlers are hooked to it. The destination handler picks
 * a free path in the user's folder through free_download_path, probing candidates with path_taken,
 * and turns overwriting off. The failure handler logs the destination and the error to stderr.
 */
#include "shell/gtk/webkit_downloads.hpp"

#include <cstdio>
#include <system_error>

#include "shell/download_name.hpp"

namespace tarnvik::shell {
namespace {

bool path_taken(const std::filesystem::path& p) {
    std::error_code ec;
    // A dangling symbolic link counts as taken: writing through it could
    // create a file somewhere else.
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    const std::filesystem::path dir = user_download_dir();
    std::error_code ec;
    // Failure to create the folder is only logged; a name is still looked for there.
    std::filesystem::create_directories(dir, ec);
    if (ec) std::fprintf(stderr, "tarnvik: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    // A null suggestion is passed on as an empty name.
    auto target = free_download_path(dir, suggested ? suggested : "", &path_taken);
    if (!target) {
        std::fprintf(stderr, "tarnvik: no free name for the download in %s\n", dir.c_str());
        webkit_download_cancel(download);
        // Returning TRUE tells WebKit the destination was handled, here by cancelling.
        return TRUE;
    }
    // Should the name be taken in the meantime, the download fails instead.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, target->c_str());
    return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
    const char* dest = webkit_download_get_destination(download);
    std::fprintf(stderr, "tarnvik: download to %s failed: %s\n", dest ? dest : "(no destination)",
                 error ? error->message : "");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

std::filesystem::path user_download_dir() {
    // An empty special directory counts as unset, so an empty path is never used as the folder.
    if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) return dir;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

void route_downloads_to_user_folder(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace tarnvik::shell
