#include "shell/shell_app_handle.hpp"

#include <string>

#include "shell/glib_main_queue.hpp"

namespace tarnvik::shell {

void ShellAppHandle::emit(std::string_view event, std::string_view text) {
    MainQueue::instance().post([services = services_, event = std::string(event), text = std::string(text)] {
        if (auto s = services.lock()) s->emit(event, Json(text));
    });
}

}  // namespace tarnvik::shell
