/*
 * Decodes one command call's named arguments from its JSON value into text, text lists and ids.
 * Each typed reader first goes through member, then checks the JSON type and builds the reason
 * with describe_found. Every refusal is worded by refuse. ArgReader holds only a pointer and a
 * view, so the arguments and the command name must outlive it.
 */
#include "lib/command_args.hpp"

namespace tarnvik {
namespace {

// How the JSON reader describes what it found where another type was wanted.
std::string describe_found(const Json& v) {
    // Strings are shown through dump, so they keep their JSON quotes and escapes; for example, abc
    // reads as string "abc".
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case Json::value_t::string: return "string " + v.dump();
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "unexpected value";
    }
}

}  // namespace

ArgReader::ArgReader(const CommandArgs& args, std::string_view command)
    : json_(std::get_if<Json>(&args)), command_(command) {}

Result<const Json*> ArgReader::member(std::string_view key) const {
    if (!json_) {
        return refuse(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                               " but the IPC call used a bytes payload");
    }
    // A value that is not an object, such as an array, is refused the same way as a missing key.
    if (json_->is_object()) {
        auto it = json_->find(std::string(key));
        if (it != json_->end()) return &*it;
    }
    return refuse(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

Result<std::string> ArgReader::text(std::string_view key) const {
    auto m = member(key);
    if (!m) return make_error(m.error());
    const Json& v = *m.value();
    if (!v.is_string()) return refuse(key, "invalid type: " + describe_found(v) + ", expected a string");
    return v.get<std::string>();
}

Result<std::vector<std::string>> ArgReader::text_list(std::string_view key) const {
    auto m = member(key);
    if (!m) return make_error(m.error());
    const Json& v = *m.value();
    if (!v.is_array()) return refuse(key, "invalid type: " + describe_found(v) + ", expected a sequence");
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const Json& item : v) {
        // One element that is not a string refuses the whole list; for example, ["a", 3] gives
        // "invalid type: integer `3`, expected a string".
        if (!item.is_string()) return refuse(key, "invalid type: " + describe_found(item) + ", expected a string");
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<std::uint64_t> ArgReader::id(std::string_view key) const {
    auto m = member(key);
    if (!m) return make_error(m.error());
    const Json& v = *m.value();
    // Up to 2^53, every whole number is held exactly by a double.
    constexpr std::uint64_t max_exact = std::uint64_t{1} << 53;
    // The > 0 test stops a signed negative from wrapping in the unsigned get. Zero, -1 and 5.0 all
    // reach the refusal.
    if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() > 0)) {
        const auto n = v.get<std::uint64_t>();
        if (n >= 1 && n <= max_exact) return n;
    }
    return refuse(key, "invalid type: " + describe_found(v) + ", expected a whole number from 1 to 2^53");
}

Error ArgReader::refuse(std::string_view key, const std::string& reason) const {
    return make_error("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + reason);
}

}  // namespace tarnvik
