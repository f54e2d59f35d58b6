#include "shell/page_origin.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarnvik::shell {
namespace {

TEST(PageOrigin, OriginOfAnAddress) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"tarnvik://localhost/index.html", "tarnvik://localhost"},
        {"tarnvik://localhost", "tarnvik://localhost"},
        {"TARNVIK://LocalHost/x?y#z", "tarnvik://localhost"},
        {"tarnvik://localhost?q", "tarnvik://localhost"},
        {"http://127.0.0.1:8080/evil.html", "http://127.0.0.1:8080"},
        {"tarnvik://localhost:1/", "tarnvik://localhost:1"},
        {"tarnvik://localhost.evil/", "tarnvik://localhost.evil"},
        {"tarnvik://user@localhost/", std::nullopt},
        {"tarnvik://local%68ost/", std::nullopt},
        {"tarnvik:///index.html", std::nullopt},
        {"tarnvik:localhost/index.html", std::nullopt},
        {"about:blank", std::nullopt},
        {"null", std::nullopt},
        {"", std::nullopt},
        {"://localhost/", std::nullopt},
        {"1ab://localhost/", std::nullopt},
    };
    for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(PageOrigin, OnlyTheEmbeddedOriginIsThePage) {
    EXPECT_TRUE(is_page_origin(entry_uri));
    EXPECT_TRUE(is_page_origin("tarnvik://localhost/assets/x.js"));
    for (const char* url :
         {"tarnvik://localhost:0/", "tarnvik://localhost.evil/", "http://localhost/", "tarnvik://127.0.0.1/",
          "tarnvik://evil.com/?tarnvik://localhost/", "null", "about:srcdoc", "blob:tarnvik://localhost/6c1f"})
        EXPECT_FALSE(is_page_origin(url)) << url;
}

TEST(PageOrigin, MainFrameMayShowThePageAndItsObjectAddresses) {
    for (const char* url :
         {"tarnvik://localhost/index.html", "blob:tarnvik://localhost/6c1f-aa", "BLOB:tarnvik://localhost/x"})
        EXPECT_TRUE(is_page_document(url)) << url;
    for (const char* url : {"http://127.0.0.1:9/away.html", "blob:http://127.0.0.1:9/6c1f", "blob:null/6c1f", "blob:",
                            "about:blank", "data:text/html,hi", "file:///etc/passwd", "tarnvik://other/index.html"})
        EXPECT_FALSE(is_page_document(url)) << url;
}

TEST(PageOrigin, DocumentsWithoutAResponseAreRefusedBeforeTheyStart) {
    for (const char* url : {"about:blank", "ABOUT:BLANK", "about:", "about:blank#x", "about:config"})
        EXPECT_FALSE(navigation_may_start(url)) << url;
    // Everything else is checked when its response comes, where the main
    // frame is known.
    for (const char* url :
         {"about:srcdoc", "tarnvik://localhost/index.html", "http://127.0.0.1:9/x", "blob:null/1", "abou", ""})
        EXPECT_TRUE(navigation_may_start(url)) << url;
}

}  // namespace
}  // namespace tarnvik::shell
