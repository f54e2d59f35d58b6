#include "shell/page_origin.hpp"

#include <algorithm>
#include <cctype>

namespace tarnvik::shell {
namespace {

bool scheme_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

std::optional<std::string> origin_of(std::string_view url) {
    const auto colon = url.find(':');
    // A leading colon would leave an empty scheme, so scheme.front() below is read only on a
    // non-empty one.
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front())) ||
        !std::all_of(scheme.begin(), scheme.end(), scheme_char))
        return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    // Anything that would need decoding or is not printable cannot be one of ours.
    for (char c : authority) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f || c == '%' || c == '\\') return std::nullopt;
    }
    return lower(scheme) + "://" + lower(authority);
}

bool is_page_origin(std::string_view url) {
    auto origin = origin_of(url);
    return origin && *origin == page_origin;
}

bool is_page_document(std::string_view url) {
    constexpr std::string_view blob = "blob:";
    if (url.size() > blob.size() && lower(url.substr(0, blob.size())) == blob)
        return is_page_origin(url.substr(blob.size()));
    return is_page_origin(url);
}

bool navigation_may_start(std::string_view url) {
    // substr on a shorter address yields the whole address, so only addresses starting "about:" in
    // any case are held back, and of those only about:srcdoc passes.
    const std::string head = lower(url.substr(0, 6));
    if (head != "about:") return true;
    return lower(url) == "about:srcdoc";
}

}  // namespace tarnvik::shell
