#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/command_request.hpp"
#include "shell/shell_router.hpp"

namespace tarnvik::shell {

// A text as a JSON string, as the page's JSON.parse reads it back; an invalid
// UTF-8 sequence becomes U+FFFD.
std::string json_string(std::string_view text);

// The application handle the commands receive: emit may be called from any
// thread and is carried to the main loop, then to every page listener. While
// the page is behind, emit waits for it (never on the main loop's own thread).
class ShellAppHandle : public AppHandle, public std::enable_shared_from_this<ShellAppHandle> {
public:
    explicit ShellAppHandle(std::weak_ptr<ShellServices> services) : services_(std::move(services)) {}
    void emit(std::string_view event, std::string_view text) override;
    // Any thread. Runs `then` on the main loop once the page has run every
    // event emitted before this call, so a command's answer never overtakes
    // the events it emitted on its way.
    void after_events(std::function<void()> then);
    // A responder whose answer is finished on the main loop, whichever thread
    // answers (or drops) the call, after the events emitted before it.
    Responder responder(std::function<void(CommandAnswer)> finish);

private:
    std::weak_ptr<ShellServices> services_;
};

}  // namespace tarnvik::shell
