#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnvik {

struct DistroFields {
    std::string id = "unknown";
    std::string name = "Unknown";
    std::string version;
};

// Reads the ID=, NAME= and VERSION_ID= lines of an os-release text; the last
// line of each kind wins.
DistroFields parse_os_release(std::string_view text);

// The fields of the file at `path`; a missing, unreadable or non-UTF-8 file
// gives the start values.
DistroFields read_os_release(const std::filesystem::path& path);

}  // namespace tarnvik
