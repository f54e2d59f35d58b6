#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace tarnvik {

// One console status line: colour name, tag and message. The command line
// prints it; the updater only says what to print.
using UpdateReport = std::function<void(std::string_view colour, std::string_view tag, std::string_view message)>;

// Far above a release's size; it keeps a host from filling memory before
// the signature check can refuse what it sent.
inline constexpr std::size_t max_release_size = std::size_t{256} << 20;

// What an update depends on besides the environment; the program's own
// values come from its build settings (update_settings_from_build()).
struct UpdateSettings {
    std::string release_host;    // scheme and host, e.g. "https://releases.example"
    std::string public_key_pem;  // Ed25519 key that signs release archives
    std::string extra_ca_file;   // test builds only; empty: the system's store alone
    // Empty: the path get_current_exe_path() reports.
    std::filesystem::path running_executable;
    std::vector<std::filesystem::path> system_directories;
    std::chrono::milliseconds response_timeout{30000};
    std::chrono::milliseconds body_timeout{30000};
    // The most of the release archive held in memory.
    std::size_t max_archive_size = max_release_size;
    // Gets every status line; empty, none is shown.
    UpdateReport report;
};

UpdateSettings update_settings_from_build();

// "/releases/Tarnvik_{version}_x86_64.tar.gz"
std::string release_download_path();

// Downloads, verifies and installs the release archive in place of the
// running executable. The error is the one message main prints.
Result<void> do_update(UpdateReport report);  // with the build's settings
Result<void> do_update(const UpdateSettings& settings);

}  // namespace tarnvik
