#include "shell_args.hpp"

namespace tarnvik::shell {
namespace {

Error refuse(std::string_view command, std::string_view key, std::string_view reason) {
    return make_error("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                      "`: " + std::string(reason));
}

Result<const Json*> member(const Json& args, std::string_view command, std::string_view key) {
    if (args.is_object()) {
        auto it = args.find(std::string(key));
        if (it != args.end()) return &*it;
    }
    return refuse(command, key, "command " + std::string(command) + " missing required key " + std::string(key));
}

}  // namespace

Result<std::string> text_arg(const Json& args, std::string_view command, std::string_view key) {
    auto m = member(args, command, key);
    if (!m) return make_error(m.error());
    if (!m.value()->is_string()) return refuse(command, key, "expected a string");
    return m.value()->get<std::string>();
}

Result<std::uint64_t> id_arg(const Json& args, std::string_view command, std::string_view key) {
    auto m = member(args, command, key);
    if (!m) return make_error(m.error());
    const Json& v = *m.value();
    constexpr std::uint64_t max_exact = std::uint64_t{1} << 53;
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() > 0)) {
        const auto n = v.get<std::uint64_t>();
        if (n >= 1 && n <= max_exact) return n;
    }
    return refuse(command, key, "expected a whole number from 1 to 2^53");
}

}  // namespace tarnvik::shell
