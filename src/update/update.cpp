/*
 * Runs the whole self-update. It downloads the release archive, then downloads and checks the
 * archive's detached signature. It writes the archive to a freshly prepared work directory,
 * unpacks it from memory and installs the unpacked executable over the running one, directly or
 * through pkexec depending on where that executable lives. Each step returns its error at once, so
 * a step runs only after all earlier ones succeeded. Progress messages go to the optional report
 * callback in the settings.
 */
#include "update/update.hpp"

#include "lib/build_settings.hpp"
#include "update/extract.hpp"
#include "update/http.hpp"
#include "update/install.hpp"
#include "update/paths.hpp"
#include "update/signature.hpp"
#include "update/workdir.hpp"

namespace tarnvik {
namespace {

namespace fs = std::filesystem;
using namespace update;

// Far above a signature's 64 bytes.
constexpr std::size_t max_signature_size = 4096;

// The signature lies beside the archive: the same path plus ".sig", holding
// the raw 64-byte Ed25519 signature of the archive's bytes.
Result<void> verify_download(const std::string& archive, const UpdateSettings& settings, HttpOptions http) {
    auto fail = [](const std::string& why) { return make_error("Update archive failed verification: " + why); };
    // `http` is a copy, so this cap applies only to the signature fetch. A larger body fails at
    // Body, and any size other than 64 is then refused by verify_signature.
    http.max_body = max_signature_size;
    HttpResponse sig = http_get(settings.release_host + release_download_path() + ".sig", http);
    if (sig.error) {
        const char* what = sig.error->stage == HttpStage::Body ? "could not read the signature: "
                                                               : "could not download the signature: ";
        // A Status description starts with the code, giving for example "HTTP 404 Not Found".
        std::string detail =
            sig.error->stage == HttpStage::Status ? "HTTP " + sig.error->description : sig.error->description;
        return fail(what + detail);
    }
    // The check runs on the same in-memory bytes that are later unpacked.
    if (auto ok = verify_signature(archive, sig.body, settings.public_key_pem); !ok) return fail(ok.error());
    return success();
}

Result<std::string> download(const UpdateSettings& settings, const HttpOptions& http) {
    HttpResponse r = http_get(settings.release_host + release_download_path(), http);
    if (!r.error) return std::move(r.body);
    // Every stage returns here; the line after the switch covers values outside the enumerators.
    switch (r.error->stage) {
        case HttpStage::Request: return make_error("Failed to download update: " + r.error->description);
        case HttpStage::Status: return make_error("Failed to download: HTTP " + r.error->description);
        case HttpStage::Body: return make_error("Failed to read response: " + r.error->description);
    }
    return make_error("Failed to download update: " + r.error->description);
}

}  // namespace

UpdateSettings update_settings_from_build() {
    UpdateSettings s;
    // Every field comes from values fixed at build time.
    s.release_host = build_settings::release_host;
    s.public_key_pem = build_settings::update_public_key_pem;
    s.extra_ca_file = build_settings::update_extra_ca;
    s.system_directories = default_system_directories();
    return s;
}

std::string release_download_path() {
    // Also the signature's path once ".sig" is appended.
    return std::string("/releases/Tarnvik_") + build_settings::version + "_x86_64.tar.gz";
}

// Build defaults, with only the progress callback taken from the caller.
Result<void> do_update(UpdateReport report) {
    UpdateSettings settings = update_settings_from_build();
    settings.report = std::move(report);
    return do_update(settings);
}

Result<void> do_update(const UpdateSettings& settings) {
    const std::string version = build_settings::version;
    // Without a callback, reporting does nothing.
    auto report = [&](std::string_view colour, std::string_view tag, const std::string& message) {
        if (settings.report) settings.report(colour, tag, message);
    };
    report("blue", "[*]", "Tarnvik v" + version + " - Checking for updates...");
    report("blue", "[*]", "Downloading latest version...");

    // Positional aggregate initialisation, so the order must match HttpOptions: CA file, response
    // timeout, body timeout, size limit.
    HttpOptions http{settings.extra_ca_file, settings.response_timeout, settings.body_timeout,
                     settings.max_archive_size};
    auto archive = download(settings, http);
    if (!archive) return make_error(archive.error());
    // Nothing is written before the archive is known to be ours.
    if (auto verified = verify_download(archive.value(), settings, http); !verified) return verified;

    const fs::path work_dir = work_directory();
    // The directory is prepared before anything is written into it.
    if (auto prepared = prepare_work_directory(work_dir); !prepared) return prepared;
    const fs::path tarball = work_dir / "update.tar.gz";
    // The written tarball is not read back; extraction below uses the bytes in memory.
    if (auto written = write_new_file(tarball, archive.value()); !written) return written;

    report("blue", "[*]", "Extracting update...");
    // From the verified bytes in memory: the file is only a record.
    if (auto extracted = extract_archive(archive.value(), work_dir); !extracted) return extracted;

    InstallPaths paths;
    paths.new_executable = work_dir / "tarnvik";
    std::error_code ec;
    // An error while checking counts as a missing file.
    if (!fs::exists(paths.new_executable, ec)) return make_error("Binary not found in update archive");

    // An empty path means the running executable is found through /proc/self/exe.
    if (settings.running_executable.empty()) {
        auto exe = get_current_exe_path();
        if (!exe) return make_error(exe.error());
        paths.target = exe.value();
    } else {
        paths.target = settings.running_executable;
    }

    report("blue", "[*]", "Installing update...");
    // The staged name derives from the target, so it lies in the same directory as the target for
    // the final rename.
    paths.staged = staged_path(paths.target);
    // Targets below a system directory go through pkexec; all others are replaced directly.
    if (in_system_directory(paths.target, settings.system_directories)) {
        report("yellow", "[!]", "Installation requires administrator privileges...");
        if (auto installed = install_elevated(paths); !installed) return installed;
    } else {
        if (auto installed = install_direct(paths); !installed) return installed;
    }

    // Errors from removal are collected in ec and ignored, so a leftover directory does not fail
    // an installed update.
    fs::remove_all(work_dir, ec);  // a leftover is removed by the next run anyway
    report("green", "[OK]", "Update completed successfully!");
    report("blue", "[*]", "Please restart Tarnvik to use the new version.");
    return success();
}

}  // namespace tarnvik
