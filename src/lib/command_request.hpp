#pragma once
// A page's call of one of the program's own commands, as the shell hands it to
// the dispatcher, and the one-shot means to answer it.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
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

inline constexpr const char* dropped_call_text = "The command ended without an answer";

// Answers a call exactly once; later answers are ignored, and a call dropped
// without an answer is refused, so the caller never waits for ever. Movable,
// not copyable, so it can travel with the request into a task.
class Responder {
public:
    using Fn = std::function<void(CommandAnswer)>;

    Responder() = default;
    explicit Responder(Fn fn) : fn_(std::move(fn)) {}
    Responder(Responder&& other) noexcept : fn_(std::exchange(other.fn_, nullptr)) {}
    Responder& operator=(Responder&& other) noexcept {
        if (this != &other) {
            refuse_if_unanswered();
            fn_ = std::exchange(other.fn_, nullptr);
        }
        return *this;
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder() { refuse_if_unanswered(); }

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
    void refuse_if_unanswered() {
        if (fn_) reject(dropped_call_text);
    }

    Fn fn_;
};

struct CommandRequest {
    std::string name;
    CommandArgs args;
    AppHandlePtr app;
    Responder respond;
};

}  // namespace tarnvik
