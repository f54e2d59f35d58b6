/*
 * Picks a file path for a download from the page. safe_download_name cuts the suggestion to its
 * last component and removes control characters. free_download_path then tries that name, followed
 * by variants built by numbered_name, until the caller's exists test finds one that is free.
 */
#include "shell/download_name.hpp"

#include <array>

namespace tarnvik::shell {
namespace {

// Where the numbering goes: before the extension, keeping compound archive
// extensions whole and leaving hidden files' leading dot alone.
std::size_t stem_end(std::string_view name) {
    // These are checked before the single-dot rule, so "a.tar.gz" becomes "a (1).tar.gz" rather
    // than "a.tar (1).gz". A name that is exactly ".tar.gz" fails the size test and falls to the
    // single-dot rule.
    static constexpr std::array<std::string_view, 5> compound = {".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst",
                                                                 ".tar.br"};
    for (std::string_view ext : compound)
        if (name.size() > ext.size() && name.ends_with(ext)) return name.size() - ext.size();
    const auto dot = name.rfind('.');
    // With no dot, or only a leading one, the number goes at the end: ".bashrc" becomes ".bashrc
    // (1)".
    if (dot == std::string_view::npos || dot == 0) return name.size();
    return dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    // Both kinds of slash count as separators, so "..\\evil.conf" keeps only "evil.conf".
    const auto slash = suggested.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
    std::string clean;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean.push_back(c);
    // Removing control characters can leave the name empty, and "." or ".." would name the folder
    // itself or its parent.
    if (clean.empty() || clean == "." || clean == "..") return "download";
    return clean;
}

std::string numbered_name(std::string_view name, unsigned n) {
    const std::size_t cut = stem_end(name);
    return std::string(name.substr(0, cut)) + " (" + std::to_string(n) + ")" + std::string(name.substr(cut));
}

std::optional<std::filesystem::path> free_download_path(
    const std::filesystem::path& dir, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists) {
    const std::string name = safe_download_name(suggested);
    std::filesystem::path candidate = dir / name;
    // The plain name is tried first, then "(1)" through "(9999)". If all 10000 names exist, the
    // result is empty.
    for (unsigned n = 1; exists(candidate); ++n) {
        if (n > 9999) return std::nullopt;
        candidate = dir / numbered_name(name, n);
    }
    return candidate;
}

}  // namespace tarnvik::shell
