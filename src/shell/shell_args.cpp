/*
 * Reads one named member of a command's JSON arguments through ArgReader, refusing in its wording
 * when the member is missing or of the wrong kind.
 */
#include "shell/shell_args.hpp"

#include "lib/command_args.hpp"

namespace tarnvik::shell {

Result<std::string> text_arg(const Json& args, std::string_view command, std::string_view key) {
    const ArgReader reader(args, command);
    auto m = reader.member(key);
    if (!m) return make_error(m.error());
    if (!m.value()->is_string()) return reader.refuse(key, "expected a string");
    return m.value()->get<std::string>();
}

Result<std::uint64_t> id_arg(const Json& args, std::string_view command, std::string_view key) {
    const ArgReader reader(args, command);
    auto m = reader.member(key);
    if (!m) return make_error(m.error());
    const Json& v = *m.value();
    // Every whole number up to 2^53 survives the page's double unchanged.
    constexpr std::uint64_t max_exact = std::uint64_t{1} << 53;
    // Floating numbers and signed values of zero or below fail this test, so 2.0 or -5 are
    // refused.
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() > 0)) {
        const auto n = v.get<std::uint64_t>();
        if (n >= 1 && n <= max_exact) return n;
    }
    return reader.refuse(key, "expected a whole number from 1 to 2^53");
}

}  // namespace tarnvik::shell
