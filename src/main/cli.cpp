#include "main/cli.hpp"

#include <unistd.h>

#include <string_view>

#include "lib/process.hpp"
#include "main/console.hpp"

namespace tarnvik {

int cli_main(int argc, char** argv, const CliActions& actions) {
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
    if (!arg.empty() && arg.front() == '-') {
        write_all(STDERR_FILENO, "Unknown option: " + process::decode_lossy(arg) + "\n");
        print_help();
        return 1;
    }
    actions.run_window();
    return 0;
}

}  // namespace tarnvik
