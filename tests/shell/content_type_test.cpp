/*
 * Checks content_type_for, which picks a media type from the path's extension. Matching ignores
 * case, as "/MASCOT.PNG" shows, and text types carry charset=utf-8. An unknown extension, no
 * extension, a bare "/.png", a dot only in a folder name and an empty path all get
 * application/octet-stream.
 */
#include "shell/content_type.hpp"

#include <gtest/gtest.h>

namespace tarnvik::shell {
namespace {

TEST(ContentType, FollowsTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},
        {"/assets/index-CrjqwVmv.js", "text/javascript; charset=utf-8"},
        {"/assets/index-ISQeQ4Hs.css", "text/css; charset=utf-8"},
        {"/mascot.png", "image/png"},
        {"/MASCOT.PNG", "image/png"},
        {"/icons/logo.svg", "image/svg+xml"},
        {"/data.json", "application/json"},
        {"/unknown.bin", "application/octet-stream"},
        {"/no-extension", "application/octet-stream"},
        {"/.png", "application/octet-stream"},
        {"/dir.js/file", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace tarnvik::shell
