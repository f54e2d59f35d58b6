#include "lib/os_release.hpp"

#include "lib/text_file.hpp"
#include "lib/text_lines.hpp"

namespace tarnvik {
namespace {

// Strips the prefix as often as it repeats, then every double quote at
// either end; the rest is left exactly as written.
std::string field_value(std::string_view line, std::string_view prefix) {
    while (line.starts_with(prefix)) line.remove_prefix(prefix.size());
    while (line.starts_with('"')) line.remove_prefix(1);
    while (line.ends_with('"')) line.remove_suffix(1);
    return std::string(line);
}

}  // namespace

DistroFields parse_os_release(std::string_view text) {
    DistroFields fields;
    for (std::string_view line : split_lines(text)) {
        if (line.starts_with("ID="))
            fields.id = field_value(line, "ID=");
        else if (line.starts_with("NAME="))
            fields.name = field_value(line, "NAME=");
        else if (line.starts_with("VERSION_ID="))
            fields.version = field_value(line, "VERSION_ID=");
    }
    return fields;
}

DistroFields read_os_release(const std::filesystem::path& path) {
    auto text = read_text_file(path);
    return parse_os_release(text ? std::string_view(text.value()) : std::string_view());
}

}  // namespace tarnvik
