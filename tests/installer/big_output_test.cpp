/*
 * Runs the source build against a fake build that writes lines_per_pipe numbered lines to each of
 * stdout and stderr. OrderCheckingApp then checks that every line arrives whole, under its own
 * pipe's prefix and in order. It also checks that the heap does not grow much while the lines
 * flow. The Tally is shared with the handle so the results outlive it. The test waits for the
 * handle's release before reading the tally, so no emit can still be running.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <mutex>

#include "support/live_heap.hpp"
#include "support/source_build_env.hpp"

namespace tarnvik {
namespace {

using namespace testing;

constexpr long lines_per_pipe = 100'000;
// Each line is "<n> " followed by these 90 characters, so check can tell a cut or joined line from
// a whole one.
const std::string fill(90, 'x');

// What the handle saw; outlives the handle.
struct Tally {
    std::mutex mu;
    long next_out = 1, next_err = 1;
    // crossed counts lines carrying the other pipe's head; malformed counts lines with the right
    // head but a wrong body; seen counts good lines and drives heap sampling.
    long out_of_order = 0, crossed = 0, malformed = 0, seen = 0;
    std::size_t peak_heap = 0;
};

// Stores no line: checks that each pipe's numbered lines come in order and
// samples the heap while they flow, so a body that gathered the output before
// sending it would show up as growth.
class OrderCheckingApp final : public AppHandle {
public:
    OrderCheckingApp(std::shared_ptr<Tally> tally, std::shared_ptr<EventLog> done)
        : tally_(std::move(tally)), done_(std::move(done)) {}
    ~OrderCheckingApp() override { done_->mark_released(); }

    void emit(std::string_view event, std::string_view text) override {
        // Every field changes under mu, and the test reads them under it too.
        std::lock_guard lock(tally_->mu);
        if (event != "install-log") return;
        if (check(text, "out ", tally_->next_out)) return;
        if (check(text, "[stderr] err ", tally_->next_err)) return;
        // A stdout line that came with the stderr prefix, or a stderr line without it.
        if (text.rfind("[stderr] out ", 0) == 0 || text.rfind("err ", 0) == 0) ++tally_->crossed;
    }

private:
    bool check(std::string_view text, std::string_view head, long& next) {
        if (text.rfind(head, 0) != 0) return false;
        text.remove_prefix(head.size());
        long n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
        // Example: "out 7 " plus 90 x leaves rest as a space and 90 x, size 91. Anything else is
        // counted as malformed and is not checked for order.
        if (ec != std::errc() || rest.size() != fill.size() + 1 || rest[0] != ' ' || rest.substr(1) != fill) {
            ++tally_->malformed;
            return true;
        }
        // next follows n rather than the expected value, so one jump counts once instead of
        // marking every later line.
        if (n != next) ++tally_->out_of_order;
        next = n + 1;
        // The sample is taken once per 4096 good lines across both pipes, which is 48 samples for
        // 200,000 lines.
        if (++tally_->seen % 4096 == 0) tally_->peak_heap = std::max(tally_->peak_heap, live_heap_bytes());
        return true;
    }

    std::shared_ptr<Tally> tally_;
    std::shared_ptr<EventLog> done_;
};

TEST_F(SourceBuildTest, TwoHundredThousandLinesArriveInOrderWithoutBuffering) {
    env_.set("FAKE_BUILD_LINES", std::to_string(lines_per_pipe));
    env_.set("FAKE_BUILD_FILL", fill);

    auto tally = std::make_shared<Tally>();
    auto done = std::make_shared<EventLog>();
    const std::size_t heap_before = live_heap_bytes();
    AppHandlePtr app = std::make_shared<OrderCheckingApp>(tally, done);
    auto result = build_hyprland_from_source(app);
    // Dropping the test's own reference lets the handle be released once the build's copies go;
    // without this, wait_released could never succeed.
    app.reset();
    ASSERT_TRUE(done->wait_released(std::chrono::seconds(300)));
    ASSERT_TRUE(result.ok()) << result.error();

    std::lock_guard lock(tally->mu);
    EXPECT_EQ(tally->next_out - 1, lines_per_pipe);
    EXPECT_EQ(tally->next_err - 1, lines_per_pipe);
    EXPECT_EQ(tally->out_of_order, 0);
    EXPECT_EQ(tally->crossed, 0) << "lines reached the wrong pipe's prefix";
    EXPECT_EQ(tally->malformed, 0);

    // About 20 MB went through; the readers hold one line and one buffer each.
    ASSERT_GT(tally->peak_heap, 0u);
    // Growth is zero when the peak stayed below the starting heap; the limit below is 2 MiB.
    const std::size_t growth = tally->peak_heap > heap_before ? tally->peak_heap - heap_before : 0;
    RecordProperty("heap_growth_bytes", std::to_string(growth));
    EXPECT_LT(growth, std::size_t{2} << 20) << "heap grew by " << growth << " bytes while the output flowed";
}

}  // namespace
}  // namespace tarnvik
