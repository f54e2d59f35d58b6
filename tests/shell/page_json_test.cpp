#include "shell/page_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnvik::shell {
namespace {

const std::string kTooDeep = "the command's arguments nest deeper than 512 levels";
const std::string kNotJson = "the command's arguments are not valid JSON";

std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// {"a":{"a":...{}...}}, `depth` objects.
std::string objects(std::size_t depth) {
    std::string text;
    for (std::size_t i = 1; i < depth; ++i) text += "{\"a\":";
    return text + "{}" + std::string(depth - 1, '}');
}

TEST(PageJson, NestingPastTheLimitIsRefusedBeforeParsing) {
    struct Case {
        const char* name;
        std::string body;
        std::string refusal;  // empty: parsed
    };
    const std::string in_string = "{\"content\":\"" + std::string(2000, '[') + "\"}";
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

TEST(PageJson, DepthCountStopsAtTheFirstBracketPastTheLimit) {
    // A deep value stays refused whatever follows it, valid or not.
    EXPECT_TRUE(nests_deeper_than(std::string(3, '[') + "\"", 2));
    EXPECT_FALSE(nests_deeper_than("[[]][[]]", 2));
    EXPECT_TRUE(nests_deeper_than("[[[]]]", 2));
    EXPECT_FALSE(nests_deeper_than("\"[[[\\\\\"", 2));  // the text ends at the unescaped quote
    EXPECT_TRUE(nests_deeper_than("\"\\\\\"[[[", 2));   // an escaped backslash does not hide the quote
}

}  // namespace
}  // namespace tarnvik::shell
