#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "installer/build_directory.hpp"
#include "installer/build_script.hpp"
#include "installer/forward_log_lines.hpp"
#include "installer/install_events.hpp"
#include "installer/installer.hpp"
#include "lib/os_error.hpp"
#include "lib/process.hpp"
#include "lib/running_installs.hpp"
#include "lib/text_file.hpp"

namespace tarnvik {
namespace {

// A new file in place of whatever stood at the path (a link, another name
// of someone's file, an old script left writable), so the text bash reads is
// the one written here and only the user can change it.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view text) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return make_error(os_error_text(errno));
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid()) return make_error(os_error_text(errno));
    if (int err = write_all(fd.get(), text)) return make_error(os_error_text(err));
    if (::close(fd.release()) != 0) return make_error(os_error_text(errno));
    return success();
}

// bash runs the script by path, so a chmod that fails changes nothing.
void make_executable(const std::string& script) {
    process::Options options;
    options.stdin_mode = process::Input::Null;
    (void)process::run("chmod", {"+x", script}, options);
}

// Each reader owns its pipe and its own clone of the handle, and is never
// joined: it ends at its pipe's end of file, possibly after the answer. It
// counts as a running install until then, since whatever the script left
// running may still write to the pipe.
Result<void> start_reader(UniqueFd& pipe, const AppHandlePtr& app, const char* prefix) {
    try {
        std::thread([fd = std::move(pipe), app, prefix = std::string(prefix),
                     hold = RunningInstalls::process().hold()]() mutable {
            forward_log_lines(std::move(fd), app, prefix);
            hold.reset();
        }).detach();
    } catch (const std::system_error& e) {
        return make_error(os_error_text(e.code().value()));
    }
    return success();
}

}  // namespace

Result<void> build_hyprland_from_source(const AppHandlePtr& app) {
    const char* home = std::getenv("HOME");
    const std::filesystem::path dir = build_directory(home);
    if (auto made = make_private_dirs(build_base(home), build_subdir); !made)
        return make_error("Failed to create build dir: " + made.error());

    const std::filesystem::path script = dir / "build-hyprland.sh";
    if (auto written = write_new_file(script, render_build_script(dir.string())); !written)
        return make_error("Failed to write script: " + written.error());

    make_executable(script.string());

    emit_progress(app, "Starting Hyprland build (this may take 10-15 minutes)...");

    process::Options options;
    options.stdin_mode = process::Input::Inherit;
    options.stdout_mode = process::Output::Pipe;
    options.stderr_mode = process::Output::Pipe;
    // Out of the terminal's process group, with all the script starts: its
    // hang-up must not stop an install into /usr/local half-way.
    options.new_session = true;
    auto started = process::spawn("bash", {script.string()}, options);
    if (!started) return make_error("Failed to start build: " + started.error());
    process::Child& child = started.value();

    auto out_reader = start_reader(child.stdout_pipe(), app, "");
    auto err_reader = out_reader ? start_reader(child.stderr_pipe(), app, "[stderr] ") : out_reader;
    if (!err_reader) {
        // Without a reader the script's writes fail and it stops; reap it before answering.
        child.stdout_pipe().reset();
        child.stderr_pipe().reset();
        (void)child.wait();
        return make_error("Failed to start build: " + err_reader.error());
    }

    auto status = child.wait();
    if (!status) return make_error("Build failed: " + status.error());
    if (!status.value().success()) return make_error("Build failed - check the logs for details");

    emit_progress(app, "Hyprland built and installed successfully!");
    return success();
}

}  // namespace tarnvik
