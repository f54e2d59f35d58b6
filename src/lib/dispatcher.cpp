#include "lib/dispatcher.hpp"

#include <asio/post.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "lib/command_args.hpp"
#include "lib/install_lock.hpp"
#include "lib/running_installs.hpp"

namespace tarnvik {
namespace {

void answer_text(Responder& respond, Result<std::string> r) {
    if (r)
        respond.resolve(Json(std::move(r).value()));
    else
        respond.reject(r.error());
}

void answer_null(Responder& respond, const Result<void>& r) {
    if (r)
        respond.resolve(Json(nullptr));
    else
        respond.reject(r.error());
}

// Inline commands run one after another on their worker.
using InlineFn = void (*)(const ArgReader&, Commands&, Responder&);
// Task commands run on a worker thread of the runtime; the dispatcher answers.
using TaskFn = Result<void> (*)(CommandRequest&, Commands&);

// What a page that comes back asks about the install under way; in turn
// with the inline commands.
using LockFn = void (*)(InstallLock&, Responder&);

struct Entry {
    InlineFn inline_fn = nullptr;
    TaskFn task_fn = nullptr;
    LockFn lock_fn = nullptr;
};

// Keeps the last progress text for a page that asks later. The event's name
// is the installer's; the dispatcher only listens in.
class NotingProgress final : public AppHandle {
public:
    NotingProgress(AppHandlePtr inner, InstallLock& lock) : inner_(std::move(inner)), lock_(lock) {}
    void emit(std::string_view event, std::string_view text) override {
        if (event == "install-progress") lock_.note_progress(text);
        if (inner_) inner_->emit(event, text);
    }

private:
    AppHandlePtr inner_;
    InstallLock& lock_;
};

Json running_json(const std::optional<InstallLock::Running>& running) {
    if (!running) return Json(nullptr);
    Json j = Json::object();
    j["command"] = running->command.empty() ? Json(nullptr) : Json(running->command);
    j["status"] = running->status;
    return j;
}

const std::unordered_map<std::string_view, Entry>& table() {
    static const std::unordered_map<std::string_view, Entry> t = {
        {"hyprctl", {[](const ArgReader& a, Commands& c, Responder& r) {
             auto args = a.text_list("args");
             if (!args) return r.reject(args.error());
             answer_text(r, c.hyprctl(args.value()));
         }}},
        {"get_option", {[](const ArgReader& a, Commands& c, Responder& r) {
             auto option = a.text("option");
             if (!option) return r.reject(option.error());
             answer_text(r, c.get_option(option.value()));
         }}},
        {"read_config", {[](const ArgReader&, Commands& c, Responder& r) { answer_text(r, c.read_config()); }}},
        {"write_config", {[](const ArgReader& a, Commands& c, Responder& r) {
             auto content = a.text("content");
             if (!content) return r.reject(content.error());
             answer_null(r, c.write_config(content.value()));
         }}},
        {"get_monitors", {[](const ArgReader&, Commands& c, Responder& r) { answer_text(r, c.get_monitors()); }}},
        {"apply_setting", {[](const ArgReader& a, Commands& c, Responder& r) {
             auto keyword = a.text("keyword");
             if (!keyword) return r.reject(keyword.error());
             auto value = a.text("value");
             if (!value) return r.reject(value.error());
             answer_text(r, c.apply_setting(keyword.value(), value.value()));
         }}},
        {"export_config", {[](const ArgReader&, Commands& c, Responder& r) { answer_text(r, c.export_config()); }}},
        {"get_workspaces", {[](const ArgReader&, Commands& c, Responder& r) { answer_text(r, c.get_workspaces()); }}},
        {"reload_hyprland", {[](const ArgReader&, Commands& c, Responder& r) { answer_text(r, c.reload_hyprland()); }}},
        {"get_system_info",
         {[](const ArgReader&, Commands& c, Responder& r) { r.resolve(to_json(c.get_system_info())); }}},
        {"check_hyprland_running",
         {[](const ArgReader&, Commands& c, Responder& r) { r.resolve(Json(c.check_hyprland_running())); }}},
        {"check_hyprland_in_repos",
         {[](const ArgReader&, Commands& c, Responder& r) { r.resolve(Json(c.check_hyprland_in_repos())); }}},
        {"install_hyprland_deps",
         {nullptr, [](CommandRequest& req, Commands& c) { return c.install_hyprland_deps(req.app); }}},
        {"install_hyprland_package",
         {nullptr,
          [](CommandRequest& req, Commands& c) -> Result<void> {
              auto pm = ArgReader(req.args, req.name).text("packageManager");
              if (!pm) return make_error(pm.error());
              return c.install_hyprland_package(req.app, pm.value());
          }}},
        {"build_hyprland_from_source",
         {nullptr, [](CommandRequest& req, Commands& c) { return c.build_hyprland_from_source(req.app); }}},
        {"current_install",
         {nullptr, nullptr, [](InstallLock& lock, Responder& r) { r.resolve(running_json(lock.running())); }}},
        // Answers once no install runs, from a thread of its own: the inline
        // commands after it do not wait for the install's end. Refused with
        // the refusal of this process's install it waited for, if it failed.
        {"wait_for_install",
         {nullptr, nullptr,
          [](InstallLock& lock, Responder& r) {
              auto answer = std::make_shared<Responder>(std::move(r));
              lock.when_free([answer, &lock, waited = lock.running_here()] {
                  if (auto failure = lock.failure_of(waited))
                      answer->reject(*failure);
                  else
                      answer->resolve(Json(nullptr));
              });
          }}},
    };
    return t;
}

}  // namespace

bool dispatch(CommandRequest&& request, Commands& commands, asio::thread_pool& runtime, InTurn& in_turn,
              InstallLock& one_install) {
    const auto& t = table();
    auto it = t.find(request.name);
    if (it == t.end()) return false;
    const Entry& entry = it->second;
    // asio handlers must be copyable; the request is move-only, so it rides in
    // a shared pointer that the handler alone uses.
    auto owned = std::make_shared<CommandRequest>(std::move(request));
    if (entry.inline_fn) {
        // Refusals wait their turn too, so answers keep the order of the calls.
        asio::post(in_turn, [owned, fn = entry.inline_fn, &commands] {
            ArgReader reader(owned->args, owned->name);
            fn(reader, commands, owned->respond);
        });
        return true;
    }
    if (entry.lock_fn) {
        asio::post(in_turn, [owned, fn = entry.lock_fn, &one_install] { fn(one_install, owned->respond); });
        return true;
    }
    // Taken here, on the caller's thread, so of two calls in a row the
    // second is refused at once rather than queued behind the first.
    auto turn = one_install.take(owned->name);
    if (!turn) {
        owned->respond.reject(turn.error());
        return true;
    }
    // Counted from here, not from the task's start, so a window closed before
    // a worker takes the task up still waits for it.
    auto hold = std::make_shared<RunningInstalls::Hold>(RunningInstalls::process().hold());
    auto held = std::make_shared<InstallLock::Turn>(std::move(turn).value());
    owned->app = std::make_shared<NotingProgress>(std::move(owned->app), one_install);
    asio::post(runtime, [owned, hold, held, fn = entry.task_fn, &commands] {
        Result<void> result = fn(*owned, commands);
        // Free before the answer: a page may start the next install as soon as it has it.
        held->end(result);
        answer_null(owned->respond, result);
        hold->reset();
    });
    return true;
}

}  // namespace tarnvik
