#include "lib/config_keep.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "lib/os_error.hpp"
#include "lib/text_file.hpp"
#include "lib/unique_fd.hpp"

namespace fs = std::filesystem;

namespace tarnvik {
namespace {

// FNV-1a over the bytes, with the length: the record tells the program's
// own text from one edited since, which guards nothing against an attacker
// (who could write the file itself), so no cryptographic hash and no
// crypto library in the window's start.
std::string record_text(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3u;
    }
    char out[64];
    std::snprintf(out, sizeof out, "fnv1a64 %016llx %zu\n", static_cast<unsigned long long>(h), text.size());
    return out;
}

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char stamp[32] = "";
    if (::gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

}  // namespace

fs::path own_text_record_path(const fs::path& config) {
    return config.parent_path() / ("." + config.filename().string() + ".tarnvik");
}

bool is_own_text(const fs::path& config, std::string_view text) {
    UniqueFd fd(::open(own_text_record_path(config).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return false;
    std::string recorded;
    if (read_all(fd.get(), recorded) != 0) return false;
    const std::string expected = record_text(text);
    return !expected.empty() && recorded == expected;
}

void record_own_text(const fs::path& config, std::string_view text) {
    const std::string record = record_text(text);
    const fs::path path = own_text_record_path(config);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) return;
    // A half-written record matches no text, which errs on the side of a copy.
    if (record.empty() || write_all(fd.get(), record) != 0) (void)::unlink(path.c_str());
}

Result<fs::path> keep_copy(const fs::path& config, std::string_view text, mode_t perm) {
    const std::string base = config.filename().string() + ".backup-" + utc_stamp();
    // Several saves within one second each get a name of their own.
    for (int n = 1; n <= 1000; ++n) {
        const fs::path path = config.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perm));
        if (!fd.valid() && errno == EEXIST) continue;
        if (!fd.valid()) return make_error(os_error_text(errno));
        int err = ::fchmod(fd.get(), perm) == 0 ? 0 : errno;
        if (err == 0) err = write_all(fd.get(), text);
        if (err == 0) err = close_checked(fd);
        if (err != 0) {
            ::unlink(path.c_str());
            return make_error(os_error_text(err));
        }
        return path;
    }
    return make_error(os_error_text(EEXIST));
}

}  // namespace tarnvik
