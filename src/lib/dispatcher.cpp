#include "dispatcher.hpp"

#include <asio/post.hpp>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace tarnvik {
namespace {

// How the JSON reader describes what it found where another type was wanted.
std::string describe_found(const Json& v) {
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

// Decodes one argument; on failure the refusal text is returned as the error.
class ArgReader {
public:
    ArgReader(const CommandArgs& args, std::string_view command) : args_(args), command_(command) {}

    Result<std::string> text(std::string_view key) const {
        auto member = find(key);
        if (!member) return make_error(member.error());
        const Json& v = *member.value();
        if (!v.is_string()) return refuse(key, "invalid type: " + describe_found(v) + ", expected a string");
        return v.get<std::string>();
    }

    Result<std::vector<std::string>> text_list(std::string_view key) const {
        auto member = find(key);
        if (!member) return make_error(member.error());
        const Json& v = *member.value();
        if (!v.is_array()) return refuse(key, "invalid type: " + describe_found(v) + ", expected a sequence");
        std::vector<std::string> out;
        out.reserve(v.size());
        for (const Json& item : v) {
            if (!item.is_string()) return refuse(key, "invalid type: " + describe_found(item) + ", expected a string");
            out.push_back(item.get<std::string>());
        }
        return out;
    }

private:
    Result<const Json*> find(std::string_view key) const {
        if (std::holds_alternative<RawBytes>(args_)) {
            return refuse(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                                   " but the IPC call used a bytes payload");
        }
        const Json& obj = std::get<Json>(args_);
        if (obj.is_object()) {
            auto it = obj.find(std::string(key));
            if (it != obj.end()) return &*it;
        }
        return refuse(key, "command " + std::string(command_) + " missing required key " + std::string(key));
    }

    Error refuse(std::string_view key, const std::string& reason) const {
        return make_error("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                          "`: " + reason);
    }

    const CommandArgs& args_;
    std::string_view command_;
};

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

// Inline commands run on the calling thread; the answer is sent before return.
using InlineFn = void (*)(const ArgReader&, Commands&, Responder&);
// Task commands run on a worker thread of the runtime.
using TaskFn = void (*)(CommandRequest&, Commands&);

struct Entry {
    InlineFn inline_fn = nullptr;
    TaskFn task_fn = nullptr;
};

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
         {nullptr,
          [](CommandRequest& req, Commands& c) {
              AppHandlePtr app = req.app;
              answer_null(req.respond, c.install_hyprland_deps(app));
          }}},
        {"install_hyprland_package",
         {nullptr,
          [](CommandRequest& req, Commands& c) {
              AppHandlePtr app = req.app;
              auto pm = ArgReader(req.args, req.name).text("packageManager");
              if (!pm) return req.respond.reject(pm.error());
              answer_null(req.respond, c.install_hyprland_package(app, pm.value()));
          }}},
        {"build_hyprland_from_source",
         {nullptr,
          [](CommandRequest& req, Commands& c) {
              AppHandlePtr app = req.app;
              answer_null(req.respond, c.build_hyprland_from_source(app));
          }}},
    };
    return t;
}

}  // namespace

bool dispatch(CommandRequest&& request, Commands& commands, asio::thread_pool& runtime) {
    const auto& t = table();
    auto it = t.find(request.name);
    if (it == t.end()) return false;
    const Entry& entry = it->second;
    if (entry.inline_fn) {
        ArgReader reader(request.args, request.name);
        entry.inline_fn(reader, commands, request.respond);
        return true;
    }
    // asio handlers must be copyable; the request is move-only, so it rides in
    // a shared pointer that the task alone uses.
    auto owned = std::make_shared<CommandRequest>(std::move(request));
    asio::post(runtime, [owned, fn = entry.task_fn, &commands] { fn(*owned, commands); });
    return true;
}

}  // namespace tarnvik
