/*
 * Checks parse_page_json and first_limit_passed. parse_page_json refuses a command body that nests
 * deeper than 512 levels or holds more than 1000 values, and it does so before parsing.
 * first_limit_passed is the scan that names which limit a text passes first. Cases sit at and one
 * past each limit. Some put brackets, commas and escaped quotes inside strings, to show the scan
 * skips string contents. Bodies within the limits must parse to the same JSON as a plain
 * Json::parse.
 */
#include "shell/page_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnvik::shell {
namespace {

// These are the exact refusal texts expected from parse_page_json; changing either wording breaks
// the table below.
const std::string kTooDeep = "the command's arguments nest deeper than 512 levels";
const std::string kTooMany = "the command's arguments hold more than 1000 values";
const std::string kNotJson = "the command's arguments are not valid JSON";

// [0,0,...,0], `n` values.
std::string flat(std::size_t n) {
    std::string text = "[";
    // This writes n - 1 copies of "0," and then the last "0]", so flat(3) is "[0,0,0]".
    for (std::size_t i = 1; i < n; ++i) text += "0,";
    return text + "0]";
}

// {"0":0,"1":0,...}, `n` members.
std::string members(std::size_t n) {
    std::string text = "{";
    // Only the first member lacks a leading comma: members(2) is {"0":0,"1":0}.
    for (std::size_t i = 0; i < n; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    return text + "}";
}

std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// {"a":{"a":...{}...}}, `depth` objects.
std::string objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 1; i < depth; ++i) text += "{\"a\":";
    // objects(3) is {"a":{"a":{}}}: two opened in the loop, one "{}", and two closing braces.
    return text + "{}" + std::string(depth - 1, '}');
}

TEST(PageJson, BodiesPastALimitAreRefusedBeforeParsing) {
    struct Case {
        const char* name;
        std::string body;
        std::string refusal;  // empty: parsed
    };
    // If the 2000 brackets inside this string were counted, they would pass the depth limit; here
    // they must parse.
    const std::string in_string = "{\"content\":\"" + std::string(2000, '[') + "\"}";
    // The backslash keeps the quote inside the string, so the 2000 braces after it are still text.
    const std::string escaped_quote = "[\"\\\"" + std::string(2000, '{') + "\"]";
    const Case cases[] = {
        {"arrays at the limit", arrays(512), ""},
        {"arrays past it", arrays(513), kTooDeep},
        {"objects at the limit", objects(512), ""},
        {"objects past it", objects(513), kTooDeep},
        {"arrays and objects mixed past it", "{\"event\":\"e\",\"payload\":" + arrays(512) + "}", kTooDeep},
        {"siblings do not add up", "[" + arrays(511) + "," + arrays(511) + "]", ""},
        {"brackets inside a text", in_string, ""},
        {"after an escaped quote, still inside the text", escaped_quote, ""},
        {"a million deep", arrays(1000000), kTooDeep},
        {"never closed", std::string(30000000, '['), kTooDeep},
        {"closed before opened, then deep", "]" + std::string(600, '['), kTooDeep},
        {"values at the limit", flat(1000), ""},
        {"values past it", flat(1001), kTooMany},
        {"members of an object count too", members(1001), kTooMany},
        {"members at the limit", members(1000), ""},
        {"commas inside a text", "[\"" + std::string(2000, ',') + "\"]", ""},
        {"shallow but not JSON", "[1,2", kNotJson},
        {"deep but cut short of the limit", std::string(512, '['), kNotJson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = parse_page_json(c.body);
        if (c.refusal.empty()) {
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(parsed.value().dump(), Json::parse(c.body).dump());
        } else {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error(), c.refusal);
        }
    }
}

TEST(PageJson, TheScanStopsAtTheFirstLimitPassed) {
    struct Case {
        const char* text;
        // Each text is scanned with a limit of 2 levels and 3 values.
        JsonLimit passed;  // with at most 2 levels and 3 values
    };
    const Case cases[] = {
        {"[[]][[]]", JsonLimit::None},     {"[[[]]]", JsonLimit::Depth},
        {"[[[\"", JsonLimit::Depth},  // whatever follows, valid or not
        {"[1,2,3]", JsonLimit::None},      {"[1,2,3,4]", JsonLimit::Values},
        {"[1,2,3,[[[", JsonLimit::Values},  // the first limit passed is the one named
        {"\"[[[\\\\\"", JsonLimit::None},   // the text ends at the unescaped quote
        {"\"\\\\\"[[[", JsonLimit::Depth},  // an escaped backslash does not hide the quote
        {"\"\\\",,,,\"", JsonLimit::None},  // nor an escaped quote end the text
    };
    for (const Case& c : cases) EXPECT_EQ(first_limit_passed(c.text, 2, 3), c.passed) << c.text;
}

}  // namespace
}  // namespace tarnvik::shell
