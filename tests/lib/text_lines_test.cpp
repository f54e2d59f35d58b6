/*
 * Checks split_lines: a line feed ends a line and takes one carriage return directly before it.
 * Text after the last line feed forms a final line, and a trailing line feed adds no empty line.
 */
#include "lib/text_lines.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnvik {
namespace {

TEST(SplitLines, LineFeedEndsALineAndTakesACarriageReturnWithIt) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb\r", {"a", "b\r"}},  // the last line keeps a lone carriage return
        {"a\rb\n", {"a\rb"}},
        {"a\r\r\n", {"a\r"}},
        {"\nb", {"", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::vector<std::string> got;
        // Copies each yielded line into a std::string so the vectors compare directly.
        for (auto line : split_lines(c.text)) got.emplace_back(line);
        EXPECT_EQ(got, c.lines);
    }
}

}  // namespace
}  // namespace tarnvik
