/*
 * Turns the first command-line argument into an action and an exit status. No argument, or a word
 * not starting with a dash, opens the window. The update, version and help options run their
 * action, and any other dash-led word is refused with the help text.
 */
#include "main/cli.hpp"

#include <unistd.h>

#include <string_view>

#include "lib/os_error.hpp"
#include "lib/process.hpp"
#include "main/console.hpp"

namespace tarnvik {
namespace {

int run_option(int argc, char** argv, const CliActions& actions) {
    if (argc < 2) {
        actions.run_window();
        return 0;
    }
    std::string_view arg = argv[1];
    if (arg == "--update" || arg == "-u") {
        auto r = actions.update();
        if (!r) {
            print_colored("red", "[ERROR]", r.error());
            return 1;
        }
        return 0;
    }
    if (arg == "--version" || arg == "-v" || arg == "-V") {
        print_version();
        return 0;
    }
    if (arg == "--help" || arg == "-h") {
        print_help();
        return 0;
    }
    // Only arguments starting with '-' are refused; anything else, such as a file name, still
    // opens the window below.
    if (!arg.empty() && arg.front() == '-') {
        write_all(STDERR_FILENO, "Unknown option: " + process::decode_lossy(arg) + "\n");
        print_help();
        return 1;
    }
    actions.run_window();
    return 0;
}

}  // namespace

int cli_main(int argc, char** argv, const CliActions& actions) {
    const int status = run_option(argc, argv, actions);
    // As the GNU tools do: output that was lost makes the run a failure.
    if (int err = stdout_write_error()) {
        write_all(STDERR_FILENO, os_error("tarnvik: write error", err) + "\n");
        return 1;
    }
    return status;
}

}  // namespace tarnvik
