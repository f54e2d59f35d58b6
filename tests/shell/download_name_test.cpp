/*
 * Tests three download-name helpers. numbered_name puts " (n)" before the extension, and
 * safe_download_name reduces a suggested name to a bare file name. free_download_path combines
 * them, trying the name and then numbered variants in a folder. The existence check is passed in
 * as a function, so the tests use a set of paths and never touch the disk.
 */
#include "shell/download_name.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tarnvik::shell {
namespace {

TEST(DownloadName, NumberGoesBeforeTheExtension) {
    const std::tuple<const char*, unsigned, const char*> cases[] = {
        {"hyprland.conf", 1, "hyprland (1).conf"},
        {"hyprland.conf", 12, "hyprland (12).conf"},
        {"archive.tar.gz", 1, "archive (1).tar.gz"},
        {"notes", 2, "notes (2)"},
        {".bashrc", 1, ".bashrc (1)"},
        {"my.file.txt", 3, "my.file (3).txt"},
    };
    // The number goes before the last dot, except that ".tar.gz" is kept whole and a leading dot,
    // as in ".bashrc", starts no extension.
    for (const auto& [name, n, expected] : cases) EXPECT_EQ(numbered_name(name, n), expected) << name;
}

TEST(DownloadName, SuggestedNameCannotLeaveTheFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"hyprland.conf", "hyprland.conf"},
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\evil.conf", "evil.conf"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"dir/", "download"},
        {"bad\nname\t.conf", "badname.conf"},
    };
    // Folder parts split on either slash kind are dropped and control characters removed; a result
    // that is empty, "." or ".." becomes "download".
    for (const auto& [suggested, safe] : cases) EXPECT_EQ(safe_download_name(suggested), safe) << suggested;
}

TEST(DownloadName, FirstFreeNameIsTaken) {
    const std::filesystem::path dir = "/home/u/Downloads";
    std::set<std::filesystem::path> existing;
    auto exists = [&](const std::filesystem::path& p) { return existing.count(p) > 0; };
    EXPECT_EQ(free_download_path(dir, "hyprland.conf", exists), dir / "hyprland.conf");
    existing = {dir / "hyprland.conf"};
    EXPECT_EQ(free_download_path(dir, "hyprland.conf", exists), dir / "hyprland (1).conf");
    existing = {dir / "hyprland.conf", dir / "hyprland (1).conf", dir / "hyprland (3).conf"};
    // The first free number wins: with (1) and (3) taken, (2) is chosen rather than (4).
    EXPECT_EQ(free_download_path(dir, "hyprland.conf", exists), dir / "hyprland (2).conf");
    // The suggested name is made safe before the search, so "../" cannot point the result outside
    // dir.
    EXPECT_EQ(free_download_path(dir, "../hyprland.conf", exists), dir / "hyprland (2).conf");
}

TEST(DownloadName, GivesUpRatherThanOverwrite) {
    auto always = [](const std::filesystem::path&) { return true; };
    // With every candidate taken the search must end and return no value, so the number of tries
    // is bounded.
    EXPECT_FALSE(free_download_path("/d", "x.conf", always).has_value());
}

}  // namespace
}  // namespace tarnvik::shell
