#include "lib/config_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "lib/config_keep.hpp"
#include "lib/os_error.hpp"
#include "lib/text_file.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8.hpp"

namespace fs = std::filesystem;

namespace tarnvik {
namespace {

// The configuration file's bytes and permission bits, read for the backup.
struct Previous {
    std::string bytes;
    mode_t perm = 0;
};

// Reads what the backup will hold; refuses what cannot be backed up.
Result<Previous> read_for_backup(const fs::path& from, const fs::path& to) {
    UniqueFd src(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!src.valid()) return make_error(os_error_text(errno));
    struct stat src_st {};
    if (::fstat(src.get(), &src_st) != 0) return make_error(os_error_text(errno));
    if (!S_ISREG(src_st.st_mode))
        return make_error("the source path is neither a regular file nor a symlink to a regular file");

    // Emptying a backup that is the file itself would lose the old text.
    struct stat dst_st {};
    if (::stat(to.c_str(), &dst_st) == 0 && dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino)
        return make_error("the backup path is the configuration file itself");

    Previous previous;
    previous.perm = src_st.st_mode & 07777;
    if (int err = read_all(src.get(), previous.bytes)) return make_error(os_error_text(err));
    return previous;
}

// The backup gets the file's permission bits; a link at the backup path is followed.
Result<void> write_backup(const fs::path& to, const Previous& previous) {
    UniqueFd dst(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, previous.perm));
    if (!dst.valid()) return make_error(os_error_text(errno));
    if (::fchmod(dst.get(), previous.perm) != 0) return make_error(os_error_text(errno));
    if (int err = write_all(dst.get(), previous.bytes)) return make_error(os_error_text(err));
    if (int err = close_checked(dst)) return make_error(os_error_text(err));
    return success();
}

// Puts the old text back into the same file (through a link, keeping owner
// and permission bits). Best effort: the caller reports the first failure.
void restore(const fs::path& path, const std::string& previous) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.valid()) return;
    if (write_all(fd.get(), previous) == 0) (void)close_checked(fd);
}

// Opens (creating with 0666 less the umask, or emptying) and writes `content`.
// Answers 0 or the error number.
int rewrite(const fs::path& path, const std::string& content, const std::optional<std::string>& previous) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) return errno;
    int err = write_all(fd.get(), content);
    if (err == 0) err = close_checked(fd);
    if (err != 0 && previous) {
        fd.reset();
        restore(path, *previous);
    }
    return err;
}

}  // namespace

fs::path get_config_path() {
    const char* home = std::getenv("HOME");
    const std::string dir = home && is_valid_utf8(home) ? home : "/home";
    return fs::path(dir) / ".config/hypr/hyprland.conf";
}

fs::path get_backup_path(const fs::path& config_path) {
    fs::path backup = config_path;
    backup.replace_extension("conf.backup");
    return backup;
}

Result<std::string> read_config() {
    auto text = read_text_file(get_config_path());
    if (!text) return make_error("Failed to read config: " + text.error());
    return text;
}

Result<std::string> export_config() { return read_config(); }

Result<void> write_config(const std::string& content) {
    const fs::path config = get_config_path();
    const fs::path backup = get_backup_path(config);

    // Any failure to stat (absent, dangling link, unsearchable directory)
    // just means there is nothing to back up.
    std::optional<std::string> previous;
    struct stat st {};
    if (::stat(config.c_str(), &st) == 0) {
        auto read = read_for_backup(config, backup);
        if (!read) return make_error("Failed to create backup: " + read.error());
        // A text of the user's is kept for good before anything is replaced.
        if (!is_own_text(config, read.value().bytes)) {
            auto kept = keep_copy(config, read.value().bytes, read.value().perm);
            if (!kept) return make_error("Failed to keep a copy of the configuration: " + kept.error());
        }
        if (auto saved = write_backup(backup, read.value()); !saved)
            return make_error("Failed to create backup: " + saved.error());
        previous = std::move(read.value().bytes);
    }

    if (int err = rewrite(config, content, previous)) return make_error(os_error("Failed to write config", err));
    record_own_text(config, content);
    return success();
}

}  // namespace tarnvik
