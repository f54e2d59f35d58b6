/*
 * Moves bytes between descriptors and strings. read_all and write_all loop until every byte has
 * been moved, retrying calls cut short by a signal. read_text_file combines open, read_all and a
 * UTF-8 check into one result whose error is only the system's description.
 */
#include "lib/text_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/os_error.hpp"
#include "lib/unique_fd.hpp"
#include "lib/utf8.hpp"

namespace tarnvik {

int read_all(int fd, std::string& out) {
    char buf[65536];
    for (;;) {
        // A signal before any byte leaves got at -1 with EINTR; the loop then reads again, and
        // bytes already appended stay in out.
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got > 0) {
            out.append(buf, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
}

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
        } else if (put == 0) {
            return EIO;  // no progress: never spin
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

Result<std::string> read_text_file(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return make_error(os_error_text(errno));
    std::string text;
    // On a read error the partial text is dropped, and the UniqueFd closes the descriptor on this
    // return as on every other.
    if (int err = read_all(fd.get(), text)) return make_error(os_error_text(err));
    if (!is_valid_utf8(text)) return make_error("stream did not contain valid UTF-8");
    return text;
}

}  // namespace tarnvik
