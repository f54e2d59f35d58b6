/*
 * Tests forward_log_lines by writing bytes into a pipe and reading back the install-log events a
 * RecordingApp records. The table checks how a stream is split into lines. Only one LF or CRLF is
 * cut, lines that are not valid UTF-8 are dropped, and a last line without a line feed is still
 * sent. Other tests cover the prefix, order across many buffer refills, and sending each line
 * before end of file.
 */
#include "installer/forward_log_lines.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

#include "support/recording_app.hpp"

namespace tarnvik {
namespace {

using testing::EventLog;
using testing::RecordingApp;

struct Pipe {
    UniqueFd read_end, write_end;
    Pipe() {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        read_end.reset(fds[0]);
        write_end.reset(fds[1]);
    }
};

// An ASSERT here returns only from this helper; the failure is still recorded for the test.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        ASSERT_GT(n, 0);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Feeds `bytes` through a pipe (from a thread, so streams larger than the
// pipe's capacity work) and returns the log texts that came out.
std::vector<std::string> forward(const std::string& bytes, const std::string& prefix = "") {
    auto log = std::make_shared<EventLog>();
    Pipe p;
    // The write end is moved into the thread and closed there after the last byte. If it stayed in
    // p, the reader would never see end of file and forward_log_lines would not return.
    std::thread writer([&, fd = std::move(p.write_end)]() mutable {
        write_all(fd.get(), bytes);
        fd.reset();
    });
    forward_log_lines(std::move(p.read_end), std::make_shared<RecordingApp>(log), prefix);
    writer.join();
    // Every event must be an install-log event, not only the texts.
    for (const auto& e : log->events()) EXPECT_EQ(e.name, "install-log");
    return log->log_texts();
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ForwardLogLinesTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ForwardLogLinesTest, SplitsLinesAndCutsOnlyTheLineEnd) {
    EXPECT_EQ(forward(GetParam().bytes), GetParam().lines);
}

// 20 KiB, more than one 8 KiB read, so this line spans several refills.
const std::string long_line(20 * 1024, 'L');

INSTANTIATE_TEST_SUITE_P(
    Streams, ForwardLogLinesTest,
    ::testing::Values(
        LineCase{"crlf_and_empty_lines", "a\r\nb\n\nc", {"a", "b", "", "c"}},
        LineCase{"carriage_return_inside_stays", "x\ry\n", {"x\ry"}},
        LineCase{"final_cr_without_lf_stays", "one\ntwo\r", {"one", "two\r"}},
        LineCase{"only_one_cr_is_cut", "a\r\r\n", {"a\r"}}, LineCase{"lone_lf_is_an_empty_line", "\n", {""}},
        LineCase{"empty_stream_sends_nothing", "", {}},
        LineCase{"invalid_utf8_line_dropped", "before\nbad \xff\xfe here\nafter\n", {"before", "after"}},
        LineCase{"truncated_sequence_at_eof_dropped", "ok\n\xe2\x82", {"ok"}},
        LineCase{"multibyte_utf8_kept", "gr\xc3\xbc\xc3\x9f \xe2\x9c\x93\n", {"gr\xc3\xbc\xc3\x9f \xe2\x9c\x93"}},
        LineCase{"line_longer_than_buffer", "s\n" + long_line + "\r\nt", {"s", long_line, "t"}},
        LineCase{"no_final_line_feed", "first\nlast", {"first", "last"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ForwardLogLines, PrefixGoesBeforeEveryLineEmptyOnesToo) {
    EXPECT_EQ(forward("warn\n\nx\r\n", "[stderr] "),
              (std::vector<std::string>{"[stderr] warn", "[stderr] ", "[stderr] x"}));
}

// Many lines across many 8 KiB refills, a line end split across two reads
// among them, still arrive one by one and in order.
TEST(ForwardLogLines, KeepsOrderAcrossBufferRefills) {
    std::string bytes;
    std::vector<std::string> expected;
    for (int i = 0; i < 5000; ++i) {
        expected.push_back("line " + std::to_string(i));
        // Line ends alternate LF and CRLF. The stream comes to about 51 KB, which takes many
        // refills and likely splits some line end across two reads.
        bytes += expected.back() + (i % 2 ? "\r\n" : "\n");
    }
    EXPECT_EQ(forward(bytes), expected);
}

// A line is sent as soon as it is complete, while the writer still holds the
// pipe open.
TEST(ForwardLogLines, SendsEachLineBeforeEndOfFile) {
    auto log = std::make_shared<EventLog>();
    Pipe p;
    // The raw descriptor lets the test write while p still owns the write end and closes it at the
    // end.
    int write_fd = p.write_end.get();
    std::thread reader([&, fd = std::move(p.read_end)]() mutable {
        forward_log_lines(std::move(fd), std::make_shared<RecordingApp>(log), "");
    });

    write_all(write_fd, "first\nsec");
    // One event must arrive while "sec" is held back until the rest of its line comes.
    EXPECT_TRUE(log->wait_for_count(1)) << "the first line waited for more output";
    EXPECT_EQ(log->log_texts(), std::vector<std::string>{"first"});
    write_all(write_fd, "ond\n");
    EXPECT_TRUE(log->wait_for_count(2));
    EXPECT_EQ(log->log_texts(), (std::vector<std::string>{"first", "second"}));

    // Closing the write end gives the reader end of file, so the join can return.
    p.write_end.reset();
    reader.join();  // returns at end of file
}

}  // namespace
}  // namespace tarnvik
