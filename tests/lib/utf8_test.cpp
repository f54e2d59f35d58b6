#include "lib/utf8.hpp"

#include <gtest/gtest.h>

namespace tarnvik {
namespace {

#define R "\xEF\xBF\xBD"

// Each maximal invalid subpart becomes one U+FFFD, the rest stays as it is.
TEST(Utf8, LossyDecodingReplacesEachInvalidSubpart) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", ""},
        {"plain ascii\r\n", "plain ascii\r\n"},
        {"Schr\303\266dinger \xE2\x80\x99 \xF0\x9F\x98\x80", "Schr\303\266dinger \xE2\x80\x99 \xF0\x9F\x98\x80"},
        {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
        {"a\377b", "a" R "b"},
        {"\x80\xBF", R R},              // lone continuation bytes
        {"\xC0\xAF", R R},              // overlong two-byte form
        {"\xE0\x80\xAF", R R R},        // overlong three-byte form
        {"\xED\xA0\x80", R R R},        // surrogate
        {"\xF4\x90\x80\x80", R R R R},  // past U+10FFFF
        {"\xF5\x80", R R},              // lead byte never valid
        {"\342\202x", R "x"},           // sequence cut short by ASCII
        {"end\xF0\x9F\x98", "end" R},   // sequence cut short by the end
        {"\xF0\x9F\x98\xF0\x9F\x98\x80", R "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(decode_utf8_lossy(c.in), c.out);
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
    }
}

#undef R

}  // namespace
}  // namespace tarnvik
