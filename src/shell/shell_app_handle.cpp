#include "shell/shell_app_handle.hpp"

#include <glib.h>

#include <string>

#include "lib/utf8.hpp"
#include "shell/glib_main_queue.hpp"

namespace tarnvik::shell {
namespace {

// Only the main loop makes room in the backlog, so its own thread never waits for it.
bool may_wait_for_room() { return !g_main_context_is_owner(g_main_context_default()); }

}  // namespace

std::string json_string(std::string_view text) {
    std::string valid;
    if (!is_valid_utf8(text)) text = valid = decode_utf8_lossy(text);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xf];
                    out += hex[c & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

namespace {

// Has the main loop hand the page what the backlog holds.
void take_on_main_loop(const std::weak_ptr<ShellServices>& services, std::shared_ptr<EventBacklog> backlog) {
    MainQueue::instance().post([services, backlog = std::move(backlog)] {
        if (auto s = services.lock()) return s->take_events();
        // Nobody left to hand the events to; markers still run.
        for (EventBacklog::Event& e : backlog->take())
            if (e.then) e.then();
    });
}

}  // namespace

void ShellAppHandle::emit(std::string_view event, std::string_view text) {
    std::shared_ptr<EventBacklog> backlog;
    if (auto s = services_.lock())
        backlog = s->backlog;
    else
        return;  // no shell, so nobody to tell
    // Encoded here, off the main loop; queued without a closure of its own.
    if (backlog->push(std::string(event), json_string(text), &may_wait_for_room))
        take_on_main_loop(services_, std::move(backlog));
}

void ShellAppHandle::after_events(std::function<void()> then) {
    std::shared_ptr<EventBacklog> backlog;
    if (auto s = services_.lock()) backlog = s->backlog;
    if (!backlog) return MainQueue::instance().post(std::move(then));
    if (backlog->push_marker(std::move(then))) take_on_main_loop(services_, std::move(backlog));
}

Responder ShellAppHandle::responder(std::function<void(CommandAnswer)> finish) {
    return Responder([self = shared_from_this(), finish = std::move(finish)](CommandAnswer answer) {
        self->after_events([finish, answer = std::move(answer)]() mutable { finish(std::move(answer)); });
    });
}

}  // namespace tarnvik::shell
