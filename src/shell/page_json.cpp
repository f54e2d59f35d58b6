#include "shell/page_json.hpp"

#include <string>

namespace tarnvik::shell {

bool nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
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
                if (++depth > limit) return true;
                break;
            case ']':
            case '}':
                // One too many is an error where the parser stops anyway.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return false;
}

Result<Json> parse_page_json(std::string_view body) {
    if (nests_deeper_than(body, max_json_depth))
        return make_error("the command's arguments nest deeper than " + std::to_string(max_json_depth) + " levels");
    Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return make_error("the command's arguments are not valid JSON");
    return parsed;
}

}  // namespace tarnvik::shell
