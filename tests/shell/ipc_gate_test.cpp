/*
 * Tests admit_ipc_request and percent_decode. admit_ipc_request decides, from the facts the engine
 * reports about a request, whether it is a bridge call from the main view's own page, and it uses
 * percent_decode on the path. Each case starts from from_page() and changes one or two fields, so
 * an outcome can be pinned to that change. An admitted call yields the decoded command name after
 * "/__ipc/" and a payload kind taken from the content type.
 */
#include "shell/ipc_gate.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarnvik::shell {
namespace {

// What the engine reports for a call of the page's own bridge.
IpcRequestFacts from_page() {
    // The baseline is a POST with a JSON body and a Referer on the page's origin, sent from the
    // main view while it shows the entry page; no Origin is set.
    IpcRequestFacts f;
    f.method = "POST";
    f.path = "/__ipc/read_config";
    f.content_type = "application/json";
    f.referer = "tarnvik://localhost/index.html";
    f.from_main_view = true;
    f.main_view_uri = "tarnvik://localhost/index.html";
    return f;
}

struct Case {
    const char* what;
    // Applied to a fresh copy of the baseline for each case.
    std::function<void(IpcRequestFacts&)> change;
};

TEST(IpcGate, AdmitsThePagesOwnCalls) {
    const Case cases[] = {
        {"as the bridge sends it", [](IpcRequestFacts&) {}},
        {"with the page's Origin", [](IpcRequestFacts& f) { f.origin = "tarnvik://localhost"; }},
        {"with Origin and no Referer",
         [](IpcRequestFacts& f) {
             f.origin = "tarnvik://localhost";
             f.referer.reset();
         }},
        {"with a charset", [](IpcRequestFacts& f) { f.content_type = "Application/JSON ; charset=UTF-8"; }},
        {"from a later page of the origin", [](IpcRequestFacts& f) { f.referer = "tarnvik://localhost/other.html#x"; }},
    };
    for (const Case& c : cases) {
        IpcRequestFacts f = from_page();
        c.change(f);
        auto r = admit_ipc_request(f);
        // The refusal's error text is printed, and ASSERT stops at the first case that is refused.
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
        EXPECT_EQ(r.value().command, "read_config") << c.what;
        EXPECT_EQ(r.value().payload, PayloadKind::Json) << c.what;
    }
}

TEST(IpcGate, RefusesEveryOtherCaller) {
    const Case cases[] = {
        {"cross-origin frame (CORS request)",
         [](IpcRequestFacts& f) {
             // The JSON content type alone does not admit a call whose Origin is another site.
             f.origin = "http://127.0.0.1:8765";
             f.referer = "http://127.0.0.1:8765/evil.html";
         }},
        {"cross-origin frame with the page's Referer", [](IpcRequestFacts& f) { f.origin = "http://127.0.0.1:8765"; }},
        {"sandboxed frame (opaque origin)", [](IpcRequestFacts& f) { f.origin = "null"; }},
        {"origin with a path", [](IpcRequestFacts& f) { f.origin = "tarnvik://localhost/"; }},
        {"origin of another host", [](IpcRequestFacts& f) { f.origin = "tarnvik://localhost.evil"; }},
        {"no-cors request of a frame",
         [](IpcRequestFacts& f) {
             f.referer = "http://127.0.0.1:8765/evil.html";
             // text/plain is a body type a page can send with no preflight, so it is refused even
             // when the Referer is the page's own.
             f.content_type = "text/plain;charset=UTF-8";
         }},
        {"no-cors shape even with the page's Referer",
         [](IpcRequestFacts& f) { f.content_type = "text/plain;charset=UTF-8"; }},
        {"form post", [](IpcRequestFacts& f) { f.content_type = "application/x-www-form-urlencoded"; }},
        {"no content type", [](IpcRequestFacts& f) { f.content_type.reset(); }},
        {"json lookalike", [](IpcRequestFacts& f) { f.content_type = "application/jsonx"; }},
        {"neither Origin nor Referer", [](IpcRequestFacts& f) { f.referer.reset(); }},
        {"Referer of another origin", [](IpcRequestFacts& f) { f.referer = "http://127.0.0.1:8765/"; }},
        {"Referer of a frame document", [](IpcRequestFacts& f) { f.referer = "about:srcdoc"; }},
        {"another web view", [](IpcRequestFacts& f) { f.from_main_view = false; }},
        {"main window shows another page", [](IpcRequestFacts& f) { f.main_view_uri = "http://127.0.0.1:8765/x"; }},
        {"main window shows nothing yet", [](IpcRequestFacts& f) { f.main_view_uri = ""; }},
        {"GET", [](IpcRequestFacts& f) { f.method = "GET"; }},
        {"OPTIONS", [](IpcRequestFacts& f) { f.method = "OPTIONS"; }},
        {"lower-case post", [](IpcRequestFacts& f) { f.method = "post"; }},
        {"asset path", [](IpcRequestFacts& f) { f.path = "/index.html"; }},
        {"malformed escape", [](IpcRequestFacts& f) { f.path = "/__ipc/read%2"; }},
        {"bad hex escape", [](IpcRequestFacts& f) { f.path = "/__ipc/read%zzconfig"; }},
    };
    for (const Case& c : cases) {
        IpcRequestFacts f = from_page();
        c.change(f);
        EXPECT_FALSE(admit_ipc_request(f).ok()) << c.what;
    }
}

// Any name the path holds goes on, so one that is no command, the empty one
// too, is refused by name like every other.
TEST(IpcGate, CommandNameIsTheDecodedPathAfterThePrefix) {
    const std::pair<const char*, const char*> cases[] = {
        {"/__ipc/", ""},
        {"/__ipc/Read_Config", "Read_Config"},
        {"/__ipc/read-config", "read-config"},
        {"/__ipc/shell%3Aevent.listen", "shell:event.listen"},
        {"/__ipc/ext%3Aopener.open_url", "ext:opener.open_url"},
        {"/__ipc/a%2Fb", "a/b"},
        {"/__ipc/%20read_config%20", " read_config "},
        {"/__ipc/caf%C3%A9", "caf\xc3\xa9"},
    };
    // Decoding happens after the prefix is cut, with no case folding or trimming: "%2F" gives a
    // slash inside the name, spaces stay, and even the empty name goes on.
    for (const auto& [path, command] : cases) {
        IpcRequestFacts f = from_page();
        f.path = path;
        auto r = admit_ipc_request(f);
        ASSERT_TRUE(r.ok()) << path;
        EXPECT_EQ(r.value().command, command) << path;
    }
}

TEST(IpcGate, OctetStreamCarriesRawBytes) {
    IpcRequestFacts f = from_page();
    f.content_type = "application/octet-stream";
    auto r = admit_ipc_request(f);
    ASSERT_TRUE(r.ok());
    // application/octet-stream maps to a raw byte payload instead of JSON.
    EXPECT_EQ(r.value().payload, PayloadKind::Bytes);
}

TEST(PercentDecode, DecodesOrRefuses) {
    EXPECT_EQ(percent_decode("a%41%62c"), "aAbc");
    EXPECT_EQ(percent_decode("100%25"), "100%");
    EXPECT_EQ(percent_decode("plain+text"), "plain+text");
    EXPECT_EQ(percent_decode(""), "");
    // Every % must be followed by two hex digits: in "%%41" the first % is followed by "%4", so
    // the string is refused. "+" stays as it is.
    for (const char* bad : {"%", "%4", "a%g1", "%%41"}) EXPECT_FALSE(percent_decode(bad).has_value()) << bad;
}

}  // namespace
}  // namespace tarnvik::shell
