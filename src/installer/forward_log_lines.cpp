#include "installer/forward_log_lines.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "installer/install_events.hpp"
#include "lib/process.hpp"

namespace tarnvik {
namespace {

// Reads through one fixed 8 KiB buffer; a line longer than the buffer is
// assembled in the caller's string.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // Replaces `line` with the bytes up to and including the next line feed,
    // or the rest of the stream. False once no byte is left.
    bool read_line(std::string& line) {
        line.clear();
        for (;;) {
            if (pos_ == len_ && !fill()) return !line.empty();
            const char* start = buf_ + pos_;
            const void* lf = std::memchr(start, '\n', len_ - pos_);
            std::size_t take = lf ? static_cast<const char*>(lf) - start + 1 : len_ - pos_;
            line.append(start, take);
            pos_ += take;
            if (lf) return true;
        }
    }

private:
    bool fill() {
        for (;;) {
            ssize_t got = ::read(fd_, buf_, sizeof buf_);
            if (got < 0 && errno == EINTR) continue;
            // A read error ends the stream like end of file; none is expected on a pipe.
            if (got <= 0) return false;
            pos_ = 0;
            len_ = static_cast<std::size_t>(got);
            return true;
        }
    }

    int fd_;
    char buf_[8192];
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// The line end is a final line feed and one carriage return directly before it;
// any other carriage return is part of the text.
std::string_view without_line_end(std::string_view line) {
    if (line.empty() || line.back() != '\n') return line;
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

void forward_log_lines(UniqueFd pipe, const AppHandlePtr& app, const std::string& prefix) {
    LineReader reader(pipe.get());
    // Both strings keep their capacity from line to line, so a long build costs
    // no allocation per line.
    std::string line;
    std::string message;
    while (reader.read_line(line)) {
        if (!process::is_valid_utf8(line)) continue;
        message.assign(prefix);
        message.append(without_line_end(line));
        app->emit(install_log_event, message);
    }
}

}  // namespace tarnvik
