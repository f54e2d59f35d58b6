#pragma once
#include <webkit2/webkit2.h>

#include <filesystem>

namespace tarnvik::shell {

// The user's download folder: the desktop's download directory, else
// ~/Downloads.
std::filesystem::path user_download_dir();

// Every download of the context lands in the user's download folder under
// its suggested name, numbered instead of overwriting an existing file.
void route_downloads_to_user_folder(WebKitWebContext* context);

}  // namespace tarnvik::shell
