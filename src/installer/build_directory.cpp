#include "installer/build_directory.hpp"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "lib/os_error.hpp"
#include "lib/process.hpp"

namespace tarnvik {

std::filesystem::path build_base(const char* home) { return (home && process::is_valid_utf8(home)) ? home : "/tmp"; }

std::filesystem::path build_directory(const char* home) { return build_base(home) / build_subdir; }

namespace {

bool is_existing_dir(const std::filesystem::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// 0 or the errno of the failing mkdir, so the caller reports the system's own error.
int make_dirs(const std::filesystem::path& dir) {
    if (dir.empty()) return 0;
    if (::mkdir(dir.c_str(), 0777) == 0) return 0;
    int err = errno;
    if (err == ENOENT && dir.has_parent_path() && dir.parent_path() != dir) {
        if (int parent = make_dirs(dir.parent_path())) return parent;
        if (::mkdir(dir.c_str(), 0777) == 0) return 0;
        err = errno;
    }
    // Another creator may have won the race, or it was there all along.
    if (is_existing_dir(dir)) return 0;
    return err;
}

// A group that holds the user alone, as the private group that many
// systems give each user (and whose write bit their umask then leaves on).
bool is_own_private_group(gid_t gid) {
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* user = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size() / 2, &user) != 0 || !user) return false;
    group gr{};
    group* found = nullptr;
    char* rest = buf.data() + buf.size() / 2;
    if (::getgrgid_r(gid, &gr, rest, buf.size() / 2, &found) != 0 || !found) return false;
    if (user->pw_gid != gid || std::strcmp(found->gr_name, user->pw_name) != 0) return false;
    for (char** member = found->gr_mem; member && *member; ++member)
        if (std::strcmp(*member, user->pw_name) != 0) return false;
    return true;
}

bool writable_by_others(const struct stat& st) {
    if (st.st_mode & S_IWOTH) return true;
    return (st.st_mode & S_IWGRP) && !is_own_private_group(st.st_gid);
}

// The directory at `dir` may hold the script: the user's, and nobody else's
// to change. A link to it is fine when the link is the user's too.
Result<void> check_private(const std::filesystem::path& dir, bool last) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return make_error(os_error_text(errno));
    if (S_ISLNK(st.st_mode)) {
        if (st.st_uid != ::geteuid()) return make_error(dir.string() + " is a link owned by another user");
        if (::stat(dir.c_str(), &st) != 0) return make_error(os_error_text(errno));
    }
    // What mkdir would have said about a file in the way.
    if (!S_ISDIR(st.st_mode)) return make_error(os_error_text(last ? EEXIST : ENOTDIR));
    if (st.st_uid != ::geteuid()) return make_error(dir.string() + " is owned by another user");
    if (writable_by_others(st)) return make_error(dir.string() + " is writable by other users");
    return success();
}

}  // namespace

Result<void> make_private_dirs(const std::filesystem::path& base, const std::filesystem::path& below) {
    if (int err = make_dirs(base)) return make_error(os_error_text(err));
    std::filesystem::path dir = base;
    for (auto part = below.begin(); part != below.end(); ++part) {
        dir /= *part;
        // Made by us it is nobody else's to write, whatever the umask.
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return make_error(os_error_text(errno));
        if (auto ok = check_private(dir, std::next(part) == below.end()); !ok) return ok;
    }
    return success();
}

}  // namespace tarnvik
