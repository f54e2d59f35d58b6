#include "shell/shell_app_handle.hpp"

#include <glib.h>

#include <string>

#include "shell/glib_main_queue.hpp"

namespace tarnvik::shell {

void ShellAppHandle::emit(std::string_view event, std::string_view text) {
    std::shared_ptr<EventBacklog> backlog;
    if (auto s = services_.lock())
        backlog = s->backlog;
    else
        return;  // no shell, so nobody to tell
    // Encoded here, off the main loop.
    std::string payload = Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    // Only the main loop makes room, so its own thread never waits for it.
    const bool may_wait = !g_main_context_is_owner(g_main_context_default());
    auto share = std::make_shared<EventBacklog::Share>(
        backlog->enter(payload.size() + event.size() + EventBacklog::per_event_cost, may_wait));
    MainQueue::instance().post(
        [services = services_, event = std::string(event), payload = std::move(payload), share]() mutable {
            if (auto s = services.lock()) s->emit_json(event, std::move(payload), std::move(*share));
        });
}

}  // namespace tarnvik::shell
