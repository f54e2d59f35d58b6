/*
 * Builds the shell with four extensions and the system command handler, then creates the app
 * context on its own 8 MiB-stack thread and waits for it. The context is then moved into the
 * shell's run. Any start-up failure prints a "tarnvik:" line to standard error and exits with 101.
 * After a normal run, it waits for configuration saves and exits with 0.
 */
#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "app/system_commands.hpp"
#include "shell/app_context.hpp"
#include "shell/extensions.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/stack_thread.hpp"

namespace tarnvik {
namespace {

constexpr std::size_t context_stack_size = 8u * 1024 * 1024;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "tarnvik: %s\n", message.c_str());
    std::fflush(nullptr);
    // _Exit runs no atexit handlers and flushes nothing, so streams are flushed first to keep the
    // message.
    std::_Exit(101);
}

}  // namespace

void run() {
    shell::ShellBuilder builder;
    builder.add_extension(shell::opener_extension())
        .add_extension(shell::file_system_extension())
        .add_extension(shell::dialog_extension())
        .add_extension(shell::http_extension());
    builder.set_command_handler(&command_handler);

    std::optional<shell::AppContext> context;
    std::string context_failure;
    // Exceptions are caught inside the thread and kept as text, so a failed build is reported
    // through context_failure.
    auto started = shell::run_on_thread_and_wait(context_stack_size, "ctx-create", [&] {
        try {
            context.emplace(shell::build_app_context());
        } catch (const std::exception& e) {
            context_failure = e.what();
        } catch (...) {
            context_failure = "unknown failure";
        }
    });
    if (!started) fail("unable to create thread with 8MiB stack: " + started.error());
    if (!context) fail("the generated context failed during its creation: " + context_failure);

    auto ran = builder.run(std::move(*context));
    if (!ran) fail("running the application failed: " + ran.error());
    // The window has closed and the last install has ended; nothing is torn
    // down.
    finish_config_writes();
    std::fflush(nullptr);
    // _Exit skips static destructors; finish_config_writes comes first so a save in progress
    // completes.
    std::_Exit(0);
}

}  // namespace tarnvik
