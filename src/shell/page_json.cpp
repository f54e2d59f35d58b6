/*
 * Turns a page's command body into a JSON value in two passes: a character scan that stops at the
 * first depth or value-count limit, then the library parse, which runs only when the scan passed.
 * The scan builds nothing, so a body of a million "[" costs one loop before it is refused.
 */
#include "shell/page_json.hpp"

#include <string>

namespace tarnvik::shell {

JsonLimit first_limit_passed(std::string_view text, std::size_t max_depth, std::size_t max_values) {
    std::size_t depth = 0;
    // Starts at one because n commas separate n+1 values: "[1,2,3]" ends with 3, and with
    // max_values 1000 the 1000th comma is the one that refuses.
    std::size_t values = 1;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // A lone backslash at the very end pushes i past the end, and the loop test then
            // stops.
            if (c == '\\')
                ++i;  // the escaped character, a quote among them
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > max_depth) return JsonLimit::Depth;
                break;
            case ']':
            case '}':
                // One too many is an error where the parser stops anyway.
                if (depth > 0) --depth;
                break;
            case ',':
                if (++values > max_values) return JsonLimit::Values;
                break;
            default: break;
        }
    }
    return JsonLimit::None;
}

Result<Json> parse_page_json(std::string_view body) {
    switch (first_limit_passed(body, max_json_depth, max_json_values)) {
        case JsonLimit::Depth:
            return make_error("the command's arguments nest deeper than " + std::to_string(max_json_depth) + " levels");
        case JsonLimit::Values:
            return make_error("the command's arguments hold more than " + std::to_string(max_json_values) + " values");
        case JsonLimit::None: break;
    }
    // With exceptions off, invalid text gives a discarded value instead of a throw.
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return make_error("the command's arguments are not valid JSON");
    return parsed;
}

}  // namespace tarnvik::shell
