/*
 * Replaces the running executable with the unpacked one, either directly through std::filesystem
 * or as three pkexec commands. Both routes copy to the staged name beside the target, set the
 * permissions and then rename the staged file onto the target, so the target is swapped by a
 * single rename instead of being written in place. Both stop at the first failing step and return
 * its message.
 */
#include "update/install.hpp"

#include <string>
#include <vector>

#include "lib/os_error.hpp"
#include "lib/process.hpp"

namespace tarnvik::update {
namespace {

namespace fs = std::filesystem;

struct ElevatedStep {
    std::vector<std::string> args;
    const char* start_failure;   // lead-in when pkexec cannot be started
    const char* status_failure;  // any other outcome than exit status 0
};

Result<void> run_elevated(const ElevatedStep& step) {
    // All three streams are inherited so pkexec and its agent can prompt on the terminal.
    process::Options terminal{process::Input::Inherit, process::Output::Inherit, process::Output::Inherit};
    auto child = process::spawn("pkexec", step.args, terminal);
    if (!child) return make_error(std::string(step.start_failure) + ": " + child.error());
    auto status = child.value().wait();
    // A failed wait and a non-zero exit give the same message.
    if (!status || !status.value().success()) return make_error(step.status_failure);
    return success();
}

}  // namespace

Result<void> install_direct(const InstallPaths& paths) {
    std::error_code ec;
    // Overwriting lets a staged file left by an earlier run be replaced instead of stopping the
    // copy.
    fs::copy_file(paths.new_executable, paths.staged, fs::copy_options::overwrite_existing, ec);
    if (ec) return make_error(os_error("Failed to copy new binary", ec.value()));
    (void)fs::status(paths.staged, ec);
    if (ec) return make_error(os_error("Failed to get permissions", ec.value()));
    // With replace, the mode becomes exactly rwxr-xr-x, whatever the copied file had.
    fs::permissions(paths.staged, static_cast<fs::perms>(0755), fs::perm_options::replace, ec);
    if (ec) return make_error(os_error("Failed to set permissions", ec.value()));
    // The staged file sits in the target's directory, so this is a rename within one directory.
    fs::rename(paths.staged, paths.target, ec);
    if (ec) return make_error(os_error("Failed to replace binary", ec.value()));
    return success();
}

Result<void> install_elevated(const InstallPaths& paths) {
    const ElevatedStep steps[] = {
        {{"cp", paths.new_executable.string(), paths.staged.string()},
         "Failed to run pkexec",
         "Failed to copy binary with elevated privileges"},
        {{"chmod", "+x", paths.staged.string()}, "Failed to set permissions", "Failed to set executable permissions"},
        {{"mv", paths.staged.string(), paths.target.string()}, "Failed to run pkexec mv", "Failed to replace binary"},
    };
    // The steps run in order; a failed copy or chmod stops before mv, so the target is left
    // untouched.
    for (const auto& step : steps)
        if (auto done = run_elevated(step); !done) return done;
    return success();
}

}  // namespace tarnvik::update
