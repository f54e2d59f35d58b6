// Lines per second through forward_log_lines: from a pipe fed by a thread, and
// from a real child program. Prints figures; asserts nothing about speed.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "installer/forward_log_lines.hpp"
#include "lib/process.hpp"

namespace {

// Counts lines and bytes only, with relaxed atomics, so the handle adds little to the time
// measured; the totals are read after forwarding returns.
class CountingApp final : public tarnvik::AppHandle {
public:
    void emit(std::string_view, std::string_view text) override {
        count.fetch_add(1, std::memory_order_relaxed);
        bytes.fetch_add(text.size(), std::memory_order_relaxed);
    }
    std::atomic<long> count{0};
    std::atomic<long> bytes{0};
};

void report(const char* what, long lines, double seconds) {
    std::printf("%-34s %9ld lines  %7.3f s  %12.0f lines/s\n", what, lines, seconds, lines / seconds);
}

void from_thread(long lines, std::size_t width) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(1);
    // The writer gathers lines into chunks of at least 64 KiB, or the rest at the end, and loops
    // on partial writes, so the reader sets the pace.
    std::thread writer([=] {
        std::string chunk;
        std::string line = std::string(width, 'x') + "\n";
        for (long i = 0; i < lines; ++i) {
            chunk += line;
            if (chunk.size() >= 65536 || i + 1 == lines) {
                const char* p = chunk.data();
                std::size_t left = chunk.size();
                while (left) {
                    ssize_t n = ::write(fds[1], p, left);
                    // Any failed or empty write ends the program, because the figures would mean
                    // nothing.
                    if (n <= 0) std::exit(1);
                    p += n;
                    left -= static_cast<std::size_t>(n);
                }
                chunk.clear();
            }
        }
        ::close(fds[1]);
    });
    auto app = std::make_shared<CountingApp>();
    auto start = std::chrono::steady_clock::now();
    // Reads until the writer closes its end. The clock stops before the join, so only the reading
    // side is timed.
    tarnvik::forward_log_lines(tarnvik::UniqueFd(fds[0]), app, "");
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writer.join();
    report(("pipe from a thread, " + std::to_string(width) + " B lines").c_str(), app->count, s);
}

void from_child(long lines) {
    tarnvik::process::Options options;
    options.stdout_mode = tarnvik::process::Output::Pipe;
    // stderr is discarded so only stdout lines are counted.
    options.stderr_mode = tarnvik::process::Output::Discard;
    auto start = std::chrono::steady_clock::now();
    auto child =
        tarnvik::process::spawn("seq", {"-f", "line %.0f of a build log", "1", std::to_string(lines)}, options);
    if (!child) std::exit(1);
    auto app = std::make_shared<CountingApp>();
    // A non-empty prefix, so the cost of putting it before each line is measured too.
    tarnvik::forward_log_lines(std::move(child.value().stdout_pipe()), app, "[stderr] ");
    (void)child.value().wait();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report("child program (seq), prefixed", app->count, s);
}

}  // namespace

int main(int argc, char** argv) {
    // Line count comes from the first argument, else 200,000; atol gives 0 for text that is not a
    // number.
    long lines = argc > 1 ? std::atol(argv[1]) : 200000;
    from_thread(lines, 20);
    from_thread(lines, 100);
    from_child(lines);
}
