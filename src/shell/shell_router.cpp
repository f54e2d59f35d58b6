/*
 * Dispatches the page's calls: names with a shell prefix are checked against the grant, looked up
 * in a table filled by the constructor and add_extension, and run against the shared
 * ShellServices; other names go to the program's handler. ShellServices also moves events queued
 * by other threads in the backlog into PageEvents, taking only while no batch is in flight and
 * trying again from the idle callback or a page replacement. The secret-store commands hand their
 * work to the blocking runner and answer from there through a shared Responder.
 */
#include "shell/shell_router.hpp"

#include "lib/command_args.hpp"
#include "shell/page_grant.hpp"

namespace tarnvik::shell {
namespace {

// Compact output; the replace handler turns invalid UTF-8 in strings into U+FFFD instead of
// throwing.
std::string dump_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Result<std::string> event_name_arg(const Json& args, std::string_view command) {
    auto event = ArgReader(args, command).text("event");
    if (!event) return event;
    if (!is_valid_event_name(event.value()))
        return make_error("invalid args `event` for command `" + std::string(command) +
                          "`: event names hold only letters, digits, '-', '/', ':' and '_'");
    return event;
}

void event_listen(const Json& args, ShellServices& s, Responder& respond) {
    constexpr std::string_view cmd = "shell:event.listen";
    auto event = event_name_arg(args, cmd);
    if (!event) return respond.reject(event.error());
    auto handler = ArgReader(args, cmd).id("handler");
    if (!handler) return respond.reject(handler.error());
    // Optional: the handler keeps only the last that many payloads anyway.
    std::size_t last = 0;
    // "last" stays 0 when absent; when present it must pass the id check (1 to 2^53), so 0,
    // negatives and fractions are refused.
    if (args.contains("last")) {
        auto n = ArgReader(args, cmd).id("last");
        if (!n) return respond.reject(n.error());
        last = static_cast<std::size_t>(n.value());
    }
    const auto id = s.events.add(event.value(), handler.value(), last);
    // Called after each add and each effective remove, so the backlog's setting for the event
    // follows the registry.
    s.listeners_changed(event.value());
    respond.resolve(Json(id));
}

void event_unlisten(const Json& args, ShellServices& s, Responder& respond) {
    constexpr std::string_view cmd = "shell:event.unlisten";
    auto event = event_name_arg(args, cmd);
    if (!event) return respond.reject(event.error());
    auto id = ArgReader(args, cmd).id("id");
    if (!id) return respond.reject(id.error());
    // Removing a listener that is already gone is not an error for the page.
    if (s.events.remove(event.value(), id.value())) s.listeners_changed(event.value());
    respond.resolve(Json(nullptr));
}

void event_emit(const Json& args, ShellServices& s, Responder& respond) {
    auto event = event_name_arg(args, "shell:event.emit");
    if (!event) return respond.reject(event.error());
    auto it = args.find("payload");
    // A missing payload is emitted as null; this path writes to the page at once instead of
    // through the backlog.
    s.emit(event.value(), it == args.end() ? Json(nullptr) : *it);
    respond.resolve(Json(nullptr));
}

// The store may wait for the user to unlock it, so each call runs away from
// the main loop and answers from there. The token never appears in an answer
// text or a log line.
void secret_keep(const Json& args, ShellServices& s, Responder& respond) {
    auto token = ArgReader(args, "shell:secret.keep").text("token");
    if (!token) return respond.reject(token.error());
    if (!s.keep_secret) return respond.reject("The secret store is not available");
    // The Responder moves into a shared_ptr that copies of the job carry; `respond` itself is left
    // moved-from.
    auto r = std::make_shared<Responder>(std::move(respond));
    // The function is captured by value, so the job does not read ShellServices after it was
    // handed over.
    s.blocking([keep = s.keep_secret, token = std::move(token).value(), r] {
        auto kept = keep(token);
        if (kept)
            r->resolve(Json(nullptr));
        else
            r->reject(kept.error());
    });
}

void secret_read(const Json&, ShellServices& s, Responder& respond) {
    if (!s.read_secret) return respond.reject("The secret store is not available");
    auto r = std::make_shared<Responder>(std::move(respond));
    s.blocking([read = s.read_secret, r] {
        auto token = read();
        if (!token) return r->reject(token.error());
        // No kept token answers null.
        r->resolve(token.value() ? Json(*token.value()) : Json(nullptr));
    });
}

void secret_remove(const Json&, ShellServices& s, Responder& respond) {
    if (!s.remove_secret) return respond.reject("The secret store is not available");
    auto r = std::make_shared<Responder>(std::move(respond));
    s.blocking([remove = s.remove_secret, r] {
        auto removed = remove();
        if (removed)
            r->resolve(Json(nullptr));
        else
            r->reject(removed.error());
    });
}

}  // namespace

void ShellServices::emit(std::string_view event, const Json& payload) {
    page.add(events.targets_for(event), dump_json(payload));
    page.send();
}

void ShellServices::take_events() {
    // While a batch is in flight the take is only marked due; the idle callback set in the
    // constructor, or page_replaced, comes back here.
    take_due = page.in_flight();
    if (take_due) return;
    std::deque<EventBacklog::Event> queued = backlog->take();
    // A flood is mostly one event name: its listeners are looked up once.
    const std::string* name = nullptr;
    std::vector<EventTarget> targets;
    for (EventBacklog::Event& e : queued) {
        if (e.then) {
            // Markers keep their place among the events handed to the page.
            page.add_marker(std::move(e.then));
            continue;
        }
        if (!name || *name != e.name) {
            targets = events.targets_for(e.name);
            name = &e.name;
        }
        page.add(targets, std::move(e.payload_json), std::move(e.share), e.skipped);
    }
    page.send();
}

void ShellServices::listeners_changed(const std::string& event) { backlog->keep_last(event, events.kept_for(event)); }

void ShellServices::page_replaced() {
    events.clear();
    backlog->keep_all();
    page.drop_pending();
    // What waited in the backlog for the old page's answer goes now (nobody
    // listens yet, so it is dropped) and the emitters go on.
    if (take_due) take_events();
}

void ShellServices::page_closed() {
    // The sender goes first, so what page_replaced hands on has no page to reach.
    page.set_sender(nullptr);
    page_replaced();
}

ShellRouter::ShellRouter(ProgramCommandHandler program_commands, std::shared_ptr<ShellServices> services)
    : program_commands_(std::move(program_commands)), services_(std::move(services)) {
    // Whether the page may call a name here is decided separately by page_grant_allows before this
    // table is looked at.
    bodies_.emplace("shell:event.listen", &event_listen);
    bodies_.emplace("shell:event.unlisten", &event_unlisten);
    bodies_.emplace("shell:event.emit", &event_emit);
    bodies_.emplace("shell:secret.keep", &secret_keep);
    bodies_.emplace("shell:secret.read", &secret_read);
    bodies_.emplace("shell:secret.remove", &secret_remove);
}

void ShellRouter::add_extension(const Extension& extension) {
    extension_names_.push_back(extension.name);
    for (const auto& [command, body] : extension.commands)
        bodies_.insert_or_assign(std::string(extension_command_prefix) + extension.name + "." + command, body);
}

void ShellRouter::route(CommandRequest&& request) {
    if (is_shell_command(request.name)) return run_shell_command(std::move(request));

    // A handler that does not know the name leaves the request untouched.
    const std::string name = request.name;
    // With no handler set, every program command is refused as not found.
    const bool handled = program_commands_ && program_commands_(std::move(request));
    if (!handled) request.respond.reject("Command " + name + " not found");
}

void ShellRouter::run_shell_command(CommandRequest&& request) {
    if (!page_grant_allows(request.name))
        return request.respond.reject("Command " + request.name + " is not allowed by the page-access grant");
    auto it = bodies_.find(request.name);
    // A null body pointer is refused like an unknown name.
    if (it == bodies_.end() || !it->second)
        return request.respond.reject("Command " + request.name + " is not supported by this shell");
    // Bytes payloads are refused here, so every body can assume JSON.
    if (!std::holds_alternative<Json>(request.args))
        return request.respond.reject("Command " + request.name + " takes a JSON object, not a bytes payload");
    it->second(std::get<Json>(request.args), *services_, request.respond);
}

}  // namespace tarnvik::shell
