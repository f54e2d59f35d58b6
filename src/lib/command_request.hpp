#pragma once
// A page's call of one of the program's own commands, as the shell hands it to
// the dispatcher, and the one-shot means to answer it.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "lib/app_handle.hpp"

namespace tarnvik {

using Json = nlohmann::ordered_json;

// The arguments arrive as a JSON value, or as raw bytes when the caller used a
// binary payload.
using RawBytes = std::vector<std::uint8_t>;
using CommandArgs = std::variant<Json, RawBytes>;

struct CommandAnswer {
    bool ok = true;
    Json value;  // the success value, or the refusal text as a JSON string

    static CommandAnswer success(Json value) { return {true, std::move(value)}; }
    static CommandAnswer refusal(std::string text) { return {false, Json(std::move(text))}; }
};

// Answers a call exactly once; later calls are ignored. Movable, not copyable,
// so it can travel with the request into a task.
class Responder {
public:
    using Fn = std::function<void(CommandAnswer)>;

    Responder() = default;
    explicit Responder(Fn fn) : fn_(std::move(fn)) {}
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&&) noexcept = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    void operator()(CommandAnswer answer) {
        if (!fn_) return;
        Fn fn = std::move(fn_);
        fn_ = nullptr;
        fn(std::move(answer));
    }
    void resolve(Json value) { (*this)(CommandAnswer::success(std::move(value))); }
    void reject(std::string text) { (*this)(CommandAnswer::refusal(std::move(text))); }

    bool answered() const { return !fn_; }

private:
    Fn fn_;
};

struct CommandRequest {
    std::string name;
    CommandArgs args;
    AppHandlePtr app;
    Responder respond;
};

}  // namespace tarnvik
