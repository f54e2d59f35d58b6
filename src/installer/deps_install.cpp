#include "installer/build_dependencies.hpp"
#include "installer/forward_log_lines.hpp"
#include "installer/install_events.hpp"
#include "installer/installer.hpp"
#include "lib/process.hpp"

namespace tarnvik {

Result<void> install_hyprland_deps(const AppHandlePtr& app) {
    emit_progress(app, "Installing build dependencies...");

    std::vector<std::string> args = {"apt-get", "install", "-y"};
    args.insert(args.end(), BUILD_DEPENDENCIES.begin(), BUILD_DEPENDENCIES.end());

    process::Options options;
    // Nothing to answer: -y answers apt, and dpkg takes its defaults. A
    // terminal here would be one the child may lose, or read from the
    // background and be stopped.
    options.stdin_mode = process::Input::Null;
    options.stdout_mode = process::Output::Pipe;
    // Not forwarded; the null device keeps an unread pipe from stalling apt.
    options.stderr_mode = process::Output::Discard;
    // Out of the terminal's process group: its hang-up must not stop dpkg half-way.
    options.new_session = true;
    auto child = process::spawn("pkexec", args, options);
    if (!child) return make_error("Failed to start apt: " + child.error());

    forward_log_lines(std::move(child.value().stdout_pipe()), app, "");

    auto status = child.value().wait();
    if (!status) return make_error("Failed to wait for apt: " + status.error());
    if (!status.value().success()) return make_error("Failed to install dependencies");

    emit_progress(app, "Dependencies installed successfully!");
    return success();
}

}  // namespace tarnvik
