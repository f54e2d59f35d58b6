#pragma once
// The application shell: one window per configured window (here the one
// window "main") showing the embedded page, the page's command bridge and
// events, and the extensions registered with it.
#include <vector>

#include "lib/result.hpp"
#include "shell/app_context.hpp"
#include "shell/shell_router.hpp"

namespace tarnvik::shell {

class ShellBuilder {
public:
    ShellBuilder& add_extension(Extension extension);
    // Replaces the default handler of the program's own commands (which knows none).
    ShellBuilder& set_command_handler(ProgramCommandHandler handler);

    // Opens the window and runs the event loop on this thread until the
    // window has closed and no install runs any more. Fails, before any
    // window opens, when the shell cannot start.
    Result<void> run(AppContext context);

private:
    std::vector<Extension> extensions_;
    ProgramCommandHandler handler_;
};

}  // namespace tarnvik::shell
