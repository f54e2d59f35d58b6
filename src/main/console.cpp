/*
 * Writes the tool's console messages to standard output. print_colored wraps a tag in an ANSI
 * colour sequence, and print_help and print_version fill in the build's version and author. Every
 * write goes through write_out, which records the first failure so that cli_main can turn it into
 * the exit status.
 */
#include "main/console.hpp"

#include <unistd.h>

#include "lib/build_settings.hpp"

namespace tarnvik {
namespace {

// A colour name other than the four known ones gets the reset sequence, so the tag prints
// uncoloured instead of failing.
std::string_view colour_code(std::string_view colour) {
    if (colour == "red") return "\x1b[0;31m";
    if (colour == "green") return "\x1b[0;32m";
    if (colour == "yellow") return "\x1b[1;33m";
    if (colour == "blue") return "\x1b[0;34m";
    return "\x1b[0m";
}

// What the tool's status says at its end: the first output that was lost.
int first_write_error = 0;

void write_out(std::string_view text) {
    const int err = write_all(STDOUT_FILENO, text);
    // Later failures leave the stored number alone: if one write fails with EPIPE and a later one
    // with EIO, EPIPE is reported.
    if (err != 0 && first_write_error == 0) first_write_error = err;
}

}  // namespace

int stdout_write_error() { return first_write_error; }

void print_colored(std::string_view colour, std::string_view tag, std::string_view message) {
    std::string line;
    // Sixteen spare bytes cover a colour code of at most 7 bytes, the reset with its blank (5) and
    // the line end (1), 13 in all, so the string grows only once.
    line.reserve(colour.size() + tag.size() + message.size() + 16);
    line += colour_code(colour);
    line += tag;
    line += "\x1b[0m ";
    line += message;
    line += '\n';
    // The whole line is built first so it goes out through a single write_all call.
    write_out(line);
}

void print_help() {
    std::string v = build_settings::version;
    write_out("Tarnvik v" + v +
              " - Hyprland Configuration GUI\n"
              "\n"
              "Usage: tarnvik [OPTIONS]\n"
              "\n"
              "Options:\n"
              "  --update     Download and install the latest version\n"
              "               (use: sudo tarnvik --update)\n"
              "  --version    Print version information\n"
              "  --help       Print this help message\n"
              "\n"
              "Without arguments, starts the GUI application.\n");
}

void print_version() {
    std::string v = build_settings::version;
    write_out("Tarnvik v" + v + "\nHyprland Configuration GUI\nWritten by " + std::string(build_settings::author) +
              "\n");
}

}  // namespace tarnvik
