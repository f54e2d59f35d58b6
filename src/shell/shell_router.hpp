#pragma once
// Routes each call of the page: the shell's own commands are checked against
// the page-access grant and run here; every other name goes to the program's
// command handler, and a name it does not know is refused.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_request.hpp"
#include "lib/result.hpp"
#include "shell/event_backlog.hpp"
#include "shell/event_registry.hpp"
#include "shell/page_events.hpp"

namespace tarnvik::shell {

// What the shell's commands act on. Main thread only, but for the backlog.
struct ShellServices {
    ShellServices() {
        page.set_on_idle([this] {
            if (take_due) take_events();
        });
    }
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;

    // Room for some ten thousand short lines, and a few MiB at most however
    // long they are.
    static constexpr std::size_t event_backlog_limit = 2u << 20;

    EventRegistry events;
    // Carries the event payloads to the page's handlers.
    PageEvents page;
    // Shared with the threads that emit: they wait on it.
    std::shared_ptr<EventBacklog> backlog = std::make_shared<EventBacklog>(event_backlog_limit);
    // Opens an address in the desktop's default browser.
    std::function<Result<void>(const std::string& url)> open_link;
    // The theme-server token in the desktop's secret store: keep (replacing
    // an earlier one), read (none when nothing is kept), remove.
    std::function<Result<void>(const std::string& token)> keep_secret;
    std::function<Result<std::optional<std::string>>()> read_secret;
    std::function<Result<void>()> remove_secret;
    // Runs a job that may block (the secret store can wait on an unlock
    // prompt) away from the main loop, one at a time in the order handed
    // over; unset, the job runs at once.
    std::function<void(std::function<void()>)> run_blocking;

    void blocking(std::function<void()> job) {
        if (run_blocking)
            run_blocking(std::move(job));
        else
            job();
    }

    // To every listener of the event.
    void emit(std::string_view event, const Json& payload);
    // Hands the page what the program's threads queued in the backlog, once
    // no batch is on its way (until then more waits there, where the lines a
    // listener would drop leave at once).
    void take_events();
    bool take_due = false;
    // A listener of the event came or went.
    void listeners_changed(const std::string& event);
    // A new document has none of the old one's listeners, and nothing that
    // waited for the old one is for it.
    void page_replaced();
    // The window is gone: what comes from now on is dropped, and no thread
    // waits for a page again.
    void page_closed();
};

using ShellCommandBody = void (*)(const Json& args, ShellServices& services, Responder& respond);

// One of the shell's extensions: a name and the commands it brings.
struct Extension {
    std::string name;
    std::vector<std::pair<std::string, ShellCommandBody>> commands;
};

using ProgramCommandHandler = std::function<bool(CommandRequest&&)>;

class ShellRouter {
public:
    ShellRouter(ProgramCommandHandler program_commands, std::shared_ptr<ShellServices> services);

    // Commands become "ext:<extension>.<command>".
    void add_extension(const Extension& extension);
    const std::vector<std::string>& extension_names() const { return extension_names_; }

    // Answers the request exactly once, possibly later from another thread
    // (the program's install commands).
    void route(CommandRequest&& request);

private:
    void run_shell_command(CommandRequest&& request);

    ProgramCommandHandler program_commands_;
    std::shared_ptr<ShellServices> services_;
    std::map<std::string, ShellCommandBody, std::less<>> bodies_;
    std::vector<std::string> extension_names_;
};

}  // namespace tarnvik::shell
