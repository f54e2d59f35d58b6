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

    // A backup that is the file itself would be renamed over the file.
    struct stat dst_st {};
    if (::stat(to.c_str(), &dst_st) == 0 && dst_st.st_dev == src_st.st_dev && dst_st.st_ino == src_st.st_ino)
        return make_error("the backup path is the configuration file itself");

    Previous previous;
    previous.perm = src_st.st_mode & 07777;
    if (int err = read_all(src.get(), previous.bytes)) return make_error(os_error_text(err));
    return previous;
}

// Where the backup's bytes go: the backup path, or the file a link there
// leads to (a dangling link too, as creating through it would).
fs::path backup_target(const fs::path& backup) {
    fs::path at = backup;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) break;
        const fs::path target = fs::read_symlink(at, ec);
        if (ec) break;
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
    return at;
}

// Rewrites the backup in place, for a folder that takes no new file. It
// keeps the owner's right to write it, or it would stop the next save there.
Result<void> write_backup_in_place(const fs::path& to, const Previous& previous) {
    const mode_t perm = previous.perm | S_IWUSR;
    UniqueFd dst(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, perm));
    if (!dst.valid()) return make_error(os_error_text(errno));
    int err = ::fchmod(dst.get(), perm) == 0 ? 0 : errno;
    if (err == 0) err = write_all(dst.get(), previous.bytes);
    if (err == 0) err = close_checked(dst);
    if (err != 0) return make_error(os_error_text(err));
    return success();
}

// Written beside the backup and renamed over it, so that an existing backup,
// whatever its permission bits, never stops a save. It gets the file's
// permission bits.
Result<void> write_backup(const fs::path& backup, const Previous& previous) {
    const fs::path to = backup_target(backup);
    std::string tmp = (to.parent_path() / ("." + to.filename().string() + ".XXXXXX")).string();
    UniqueFd dst(::mkostemp(tmp.data(), O_CLOEXEC));
    if (!dst.valid() && (errno == EACCES || errno == EPERM)) return write_backup_in_place(to, previous);
    if (!dst.valid()) return make_error(os_error_text(errno));
    int err = ::fchmod(dst.get(), previous.perm) == 0 ? 0 : errno;
    if (err == 0) err = write_all(dst.get(), previous.bytes);
    if (err == 0) err = close_checked(dst);
    if (err == 0 && ::rename(tmp.c_str(), to.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return make_error(os_error_text(err));
    }
    return success();
}

// Puts the old text back into the same file (through a link, keeping owner
// and permission bits). Best effort: the caller reports the first failure.
bool restore(const fs::path& path, const std::string& previous) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.valid()) return false;
    return write_all(fd.get(), previous) == 0 && close_checked(fd) == 0;
}

// Empties the open file and writes `content`. Answers 0 or the error number.
int rewrite(UniqueFd& fd, const std::string& content) {
    int err = ::ftruncate(fd.get(), 0) == 0 ? 0 : errno;
    if (err == 0) err = write_all(fd.get(), content);
    if (err == 0) err = close_checked(fd);
    return err;
}

// A new file: created with 0666 less the umask. Answers 0 or the error number.
int create(const fs::path& path, const std::string& content) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) return errno;
    return rewrite(fd, content);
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
    struct stat st {};
    if (::stat(config.c_str(), &st) != 0) {
        if (int err = create(config, content)) return make_error(os_error("Failed to write config", err));
        record_own_text(config, content);
        return success();
    }

    auto read = read_for_backup(config, backup);
    if (!read) return make_error("Failed to create backup: " + read.error());
    const Previous& previous = read.value();
    // Opened before any copy is made: a save that cannot write the file
    // leaves nothing behind. The file is rewritten in place, through a link.
    UniqueFd out(::open(config.c_str(), O_WRONLY | O_CLOEXEC));
    if (!out.valid()) return make_error(os_error("Failed to write config", errno));

    // A text of the user's is kept for good before anything is replaced,
    // unless this save ends with the file as it was.
    std::optional<fs::path> kept;
    if (!is_own_text(config, previous.bytes)) {
        auto copy = keep_copy(config, previous.bytes, previous.perm);
        if (!copy) return make_error("Failed to keep a copy of the configuration: " + copy.error());
        kept = std::move(copy).value();
    }
    auto drop_kept = [&] {
        if (kept) ::unlink(kept->c_str());
    };
    if (auto saved = write_backup(backup, previous); !saved) {
        drop_kept();
        return make_error("Failed to create backup: " + saved.error());
    }
    if (int err = rewrite(out, content)) {
        out.reset();
        if (restore(config, previous.bytes)) drop_kept();
        return make_error(os_error("Failed to write config", err));
    }
    record_own_text(config, content);
    return success();
}

}  // namespace tarnvik
