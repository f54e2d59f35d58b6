#pragma once
// Decoding one command's named arguments. A failure is the whole refusal
// text: "invalid args `{key}` for command `{command}`: {reason}".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_request.hpp"
#include "lib/result.hpp"

namespace tarnvik {

class ArgReader {
public:
    ArgReader(const CommandArgs& args, std::string_view command);
    ArgReader(const Json& args, std::string_view command) : json_(&args), command_(command) {}

    // The member under the key; refused when it is missing or the call used
    // a bytes payload.
    Result<const Json*> member(std::string_view key) const;
    Result<std::string> text(std::string_view key) const;
    Result<std::vector<std::string>> text_list(std::string_view key) const;
    // A whole number from 1 to 2^53, what a page's number holds exactly (the
    // ids of event handlers and listeners).
    Result<std::uint64_t> id(std::string_view key) const;

    Error refuse(std::string_view key, const std::string& reason) const;

private:
    const Json* json_;  // null when the call used a bytes payload
    std::string_view command_;
};

}  // namespace tarnvik
