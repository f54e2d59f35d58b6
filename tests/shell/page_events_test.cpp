// Events on their way to the page: batched with at most one batch in flight,
// in the order they were emitted, none lost, and emitting threads held back
// (not memory grown) while the page does not answer.
#include "shell/page_events.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/glib_main_queue.hpp"
#include "shell/shell_app_handle.hpp"
#include "support/page_batches.hpp"

namespace tarnvik::shell {
namespace {

// Runs the default main context until done() or a generous limit.
void iterate_until(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < limit) g_main_context_iteration(nullptr, FALSE);
}

// Everything posted to the main loop before this call has run.
void drain_main_queue() {
    bool reached = false;
    MainQueue::instance().post([&] { reached = true; });
    iterate_until([&] { return reached; });
    ASSERT_TRUE(reached);
}

// Runs fn on a later turn of the main loop, as the web view answers a batch.
void on_a_later_turn(std::function<void()> fn) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
            auto* once = static_cast<std::function<void()>*>(data);
            (*once)();
            delete once;
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(fn)), nullptr);
}

// Queues one event and hands over what can go, as the shell does for each.
void put(PageEvents& page, const std::vector<EventTarget>& targets, std::string payload, EventBacklog::Share share = {},
         std::size_t skipped = 0) {
    page.add(targets, std::move(payload), std::move(share), skipped);
    page.send();
}

// Handlers that take every payload.
std::vector<EventTarget> to(std::initializer_list<HandlerId> handlers) {
    std::vector<EventTarget> out;
    for (HandlerId h : handlers) out.push_back({h, 0});
    return out;
}

// A page that keeps each batch until the test lets it answer.
struct HeldPage {
    std::vector<std::string> batches;
    std::vector<std::function<void()>> answers;
    int sends_while_in_flight = 0;

    PageEvents::Send sender() {
        return [this](const std::string& batch, std::function<void()> done) {
            if (answers.size() < batches.size()) ++sends_while_in_flight;
            batches.push_back(batch);
            answers.push_back(std::move(done));
        };
    }
    // Copied first: answering may send the next batch, which grows the list.
    void answer_last() { answer(answers.size() - 1); }
    void answer(std::size_t i) {
        auto done = answers.at(i);
        done();
    }
};

// A shell with one listener of "install-log" (handler 1) whose page keeps
// every batch until the test answers it.
struct HeldShell {
    explicit HeldShell(std::size_t backlog_limit) {
        services->backlog = std::make_shared<EventBacklog>(backlog_limit);
        services->events.add("install-log", 1);
        services->page.set_sender(held.sender());
    }
    std::shared_ptr<ShellServices> services = std::make_shared<ShellServices>();
    HeldPage held;
    std::shared_ptr<ShellAppHandle> app = std::make_shared<ShellAppHandle>(services);
};

// A worker thread that emits `lines` install lines, counting them out.
std::thread emit_lines(const AppHandlePtr& app, int lines, std::function<std::string(int)> text,
                       std::atomic<int>& emitted) {
    return std::thread([app, lines, text = std::move(text), &emitted] {
        for (int i = 0; i < lines; ++i) {
            app->emit("install-log", text(i));
            ++emitted;
        }
    });
}

TEST(PageEvents, WhatComesWhileABatchIsInFlightGoesInTheNextInOrder) {
    PageEvents page;
    HeldPage held;
    page.set_sender(held.sender());

    put(page, to({1}), "\"a\"");
    ASSERT_EQ(held.batches, (std::vector<std::string>{R"([[[1],["a"],0]])"}));
    put(page, to({1}), "\"b\"");
    put(page, to({1}), "\"c\"");
    put(page, to({2}), "\"Building...\"");
    put(page, to({1, 3}), "\"d\"");
    put(page, to({1}), "{\"n\":1}");
    EXPECT_EQ(held.batches.size(), 1u) << "a second batch went while the first was in flight";
    EXPECT_EQ(page.pending(), 5u);

    held.answer_last();
    ASSERT_EQ(held.batches.size(), 2u);
    EXPECT_EQ(held.batches[1], R"([[[1],["b","c"],0],[[2],["Building..."],0],[[1,3],["d"],0],[[1],[{"n":1}],0]])");
    EXPECT_EQ(page.pending(), 0u);

    held.answer(0);  // the first batch's answer again changes nothing
    put(page, to({1}), "\"e\"");
    EXPECT_EQ(held.batches.size(), 2u);
    held.answer_last();
    ASSERT_EQ(held.batches.size(), 3u);
    EXPECT_EQ(held.batches[2], R"([[[1],["e"],0]])");
    held.answer_last();
    EXPECT_FALSE(page.in_flight());
    EXPECT_EQ(held.sends_while_in_flight, 0);
}

TEST(PageEvents, APageThatAnswersAtOnceGetsEveryEventAsItComes) {
    PageEvents page;
    std::vector<std::string> batches;
    page.set_sender([&](const std::string& batch, std::function<void()> done) {
        batches.push_back(batch);
        done();
    });
    put(page, to({4}), "1");
    put(page, to({4}), "2");
    EXPECT_EQ(batches, (std::vector<std::string>{"[[[4],[1],0]]", "[[[4],[2],0]]"}));
    EXPECT_FALSE(page.in_flight());
}

TEST(PageEvents, SharesLeaveTheBacklogWhenHandedOverDroppedOrUnheard) {
    auto backlog = std::make_shared<EventBacklog>(1000);
    PageEvents page;
    HeldPage held;
    page.set_sender(held.sender());

    put(page, {}, "\"nobody listens\"", backlog->enter(100, false));
    EXPECT_EQ(backlog->size(), 0u);

    put(page, to({1}), "\"first\"", backlog->enter(100, false));
    EXPECT_EQ(backlog->size(), 0u) << "a batch handed over still holds room";
    put(page, to({1}), "\"waits\"", backlog->enter(100, false));
    put(page, to({1}), "\"waits too\"", backlog->enter(50, false));
    EXPECT_EQ(backlog->size(), 150u);

    held.answer_last();
    EXPECT_EQ(backlog->size(), 0u);

    put(page, to({1}), "\"for the old page\"", backlog->enter(100, false));
    page.drop_pending();
    EXPECT_EQ(backlog->size(), 0u);
    held.answer_last();
    held.answer_last();
    EXPECT_EQ(held.batches.size(), 2u) << "a dropped event was sent";
}

TEST(PageEvents, LeavesOutOnlyWhatEveryTargetOfARunWouldDrop) {
    auto backlog = std::make_shared<EventBacklog>(100000);
    PageEvents page;
    HeldPage held;
    page.set_sender(held.sender());
    const std::vector<EventTarget> log = {{1, 3}}, progress = to({2}), log_and_all = {{1, 3}, {5, 0}};

    put(page, log, "\"0\"", backlog->enter(10, false));
    for (int i = 1; i <= 10; ++i) put(page, log, "\"" + std::to_string(i) + "\"", backlog->enter(10, false));
    EXPECT_EQ(page.pending(), 3u);
    EXPECT_EQ(backlog->size(), 30u) << "a left-out line still holds room";
    put(page, progress, "\"Building...\"");
    for (int i = 11; i <= 12; ++i) put(page, log, "\"" + std::to_string(i) + "\"");
    for (int i = 13; i <= 17; ++i) put(page, log_and_all, "\"" + std::to_string(i) + "\"");

    held.answer_last();
    ASSERT_EQ(held.batches.size(), 2u);
    // The lines before the progress text stay before it; a run with a target
    // that takes everything loses nothing.
    EXPECT_EQ(
        held.batches[1],
        R"([[[1],["8","9","10"],7],[[2],["Building..."],0],[[1],["11","12"],0],[[1,5],["13","14","15","16","17"],0]])");
    EXPECT_EQ(backlog->size(), 0u);
}

TEST(PageEvents, LinesLeftOutOnTheWayPushOutWhatTheRunHeld) {
    PageEvents page;
    HeldPage held;
    page.set_sender(held.sender());
    const std::vector<EventTarget> log = {{1, 3}};
    put(page, log, "\"first\"");
    put(page, log, "\"a\"");
    put(page, log, "\"b\"");
    put(page, log, "\"c\"", {}, 4);
    held.answer_last();
    ASSERT_EQ(held.batches.size(), 2u);
    EXPECT_EQ(held.batches[1], R"([[[1],["c"],6]])");
}

TEST(PageEvents, AMarkerRunsOnceTheEventsBeforeItAreRunAndHoldsBackTheOnesAfter) {
    PageEvents page;
    HeldPage held;
    std::vector<std::string> log;
    page.set_sender([&, inner = held.sender()](const std::string& batch, std::function<void()> done) {
        log.push_back(batch);
        inner(batch, std::move(done));
    });
    auto mark = [&](std::string name) { page.add_marker([&log, name] { log.push_back(name); }); };

    mark("nothing waits");
    put(page, to({1}), "\"a\"");
    mark("after a");
    put(page, to({1}), "\"b\"");
    mark("after b");
    mark("after b too");
    put(page, to({1}), "\"c\"");
    EXPECT_EQ(log, (std::vector<std::string>{"nothing waits", R"([[[1],["a"],0]])"}));

    held.answer_last();
    held.answer_last();
    EXPECT_EQ(log, (std::vector<std::string>{"nothing waits", R"([[[1],["a"],0]])", "after a", R"([[[1],["b"],0]])",
                                             "after b", "after b too", R"([[[1],["c"],0]])"}));
    EXPECT_EQ(page.pending(), 0u);

    // A page that is gone runs what waited for it; without one, at once.
    mark("for the old page");
    EXPECT_EQ(log.back(), R"([[[1],["c"],0]])");
    page.drop_pending();
    EXPECT_EQ(log.back(), "for the old page");
    put(page, to({1}), "\"d\"");
    page.set_sender(nullptr);
    mark("no page");
    EXPECT_EQ(log.back(), "no page");
    EXPECT_EQ(held.sends_while_in_flight, 0);
}

TEST(EventBacklog, LeavesOutTheOlderOfARunItsListenersWouldDrop) {
    auto backlog = std::make_shared<EventBacklog>(1 << 20);
    backlog->keep_last("install-log", 3);
    auto never = [] { return false; };
    std::vector<bool> take_due;
    for (int i = 0; i < 10; ++i) take_due.push_back(backlog->push("install-log", std::to_string(i), never));
    const std::size_t one = std::string("install-log").size() + 1 + EventBacklog::per_event_cost;
    EXPECT_EQ(backlog->size(), 3 * one) << "a left-out line still holds room";
    backlog->push("install-progress", "\"Building...\"", never);
    backlog->push("install-log", "10", never);
    backlog->push("install-log", "11", never);
    EXPECT_EQ(take_due, std::vector<bool>({true, false, false, false, false, false, false, false, false, false}));

    std::vector<std::string> got;
    for (auto& e : backlog->take()) got.push_back(e.name + " " + e.payload_json + " " + std::to_string(e.skipped));
    EXPECT_EQ(got,
              (std::vector<std::string>{"install-log 7 7", "install-log 8 0", "install-log 9 0",
                                        "install-progress \"Building...\" 0", "install-log 10 0", "install-log 11 0"}));
    EXPECT_TRUE(backlog->push("install-log", "12", never)) << "after a take, the next push asks for one";
    backlog->keep_all();
    for (int i = 13; i < 20; ++i) backlog->push("install-log", std::to_string(i), never);
    EXPECT_EQ(backlog->take().size(), 8u);
}

TEST(PageEvents, AnAnswerAfterTheShellIsGoneDoesNothing) {
    std::function<void()> late;
    {
        PageEvents page;
        page.set_sender([&](const std::string&, std::function<void()> done) { late = std::move(done); });
        put(page, to({1}), "\"x\"");
        put(page, to({1}), "\"y\"");
    }
    ASSERT_TRUE(late);
    late();  // would touch the destroyed object
}

TEST(EventBacklog, WaitsForRoomButLetsAnOversizedEventInAlone) {
    auto backlog = std::make_shared<EventBacklog>(100);
    auto big = backlog->enter(500, true);
    EXPECT_EQ(backlog->size(), 500u);
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        auto share = backlog->enter(10, true);
        entered = true;
    });
    auto over = backlog->enter(10, false);  // the main loop's thread never waits
    EXPECT_EQ(backlog->size(), 510u);
    over.release();
    big.release();
    waiter.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(backlog->size(), 0u);
}

// Two emitting threads, as the source build's readers; the page answers each
// batch on a later turn of the main loop, as the web view does.
TEST(ShellAppHandle, ManyEventsFromWorkersArriveInOrderAcrossBatchesNoneLost) {
    constexpr int lines = 30000, progress_every = 1000;
    auto services = std::make_shared<ShellServices>();
    services->events.add("install-log", 1);
    services->events.add("install-progress", 2);
    services->events.add("install-log", 3);
    std::vector<std::string> batches;
    std::vector<std::string> order;  // the payloads as they came, each once
    std::vector<testing::Delivered> to_handlers;
    int in_flight = 0, overlapping = 0;
    std::size_t peak_backlog = 0;
    services->page.set_sender([&](const std::string& batch, std::function<void()> done) {
        if (in_flight++) ++overlapping;
        peak_backlog = std::max(peak_backlog, services->backlog->size());
        batches.push_back(batch);
        for (auto& p : testing::payloads(batch)) order.push_back(std::move(p));
        for (auto& d : testing::deliveries(batch)) to_handlers.push_back(std::move(d));
        on_a_later_turn([&in_flight, done = std::move(done)] {
            --in_flight;
            done();
        });
    });
    AppHandlePtr app = std::make_shared<ShellAppHandle>(services);

    auto emitter = [app](const char* name, bool with_progress) {
        return std::thread([app, name, with_progress] {
            for (int i = 0; i < lines; ++i) {
                if (with_progress && i % progress_every == 0)
                    app->emit("install-progress", "step " + std::to_string(i));
                app->emit("install-log", std::string(name) + " " + std::to_string(i));
            }
        });
    };
    std::thread out = emitter("out", true), err = emitter("err", false);
    const std::size_t expected = 2 * lines + lines / progress_every;
    iterate_until([&] { return order.size() == expected && in_flight == 0; });
    out.join();
    err.join();
    drain_main_queue();

    ASSERT_EQ(order.size(), expected);
    EXPECT_GT(batches.size(), 2u) << "everything went in one or two batches: no boundary was crossed";
    EXPECT_EQ(overlapping, 0) << "a batch was sent while another was in flight";
    EXPECT_LE(peak_backlog, services->backlog->limit());

    // Each thread's events, progress texts among its lines, in the order emitted.
    std::vector<std::string> from_out, from_err;
    for (const std::string& p : order) (p.rfind("err ", 0) == 0 ? from_err : from_out).push_back(p);
    std::vector<std::string> want_out, want_err;
    for (int i = 0; i < lines; ++i) {
        if (i % progress_every == 0) want_out.push_back("step " + std::to_string(i));
        want_out.push_back("out " + std::to_string(i));
        want_err.push_back("err " + std::to_string(i));
    }
    EXPECT_EQ(from_out, want_out);
    EXPECT_EQ(from_err, want_err);

    // Both log listeners got every line in the same order; the progress listener only its texts.
    std::vector<std::string> first, third, second;
    for (const auto& d : to_handlers)
        (d.handler == 1 ? first : d.handler == 3 ? third : second).push_back(Json::parse(d.payload).get<std::string>());
    EXPECT_EQ(first.size(), 2u * lines);
    EXPECT_EQ(first, third);
    EXPECT_EQ(second.size(), static_cast<std::size_t>(lines / progress_every));
    EXPECT_EQ(second.front(), "step 0");
}

TEST(ShellAppHandle, APageThatDoesNotAnswerHoldsTheEmitterNotMemory) {
    constexpr int lines = 50000;
    const std::string fill(100, 'x');
    HeldShell shell(64 * 1024);
    auto& [services, held, app] = shell;

    std::atomic<int> emitted{0};
    std::thread worker = emit_lines(
        app, lines, [&](int i) { return std::to_string(i) + " " + fill; }, emitted);
    const std::size_t one_event = fill.size() + 16 + EventBacklog::per_event_cost;
    const std::size_t limit = services->backlog->limit();
    // The first line went to the page, which keeps it; the rest fill the backlog.
    iterate_until([&] { return services->backlog->size() + one_event > limit; });
    drain_main_queue();
    ASSERT_EQ(held.batches.size(), 1u);
    const std::size_t bound = limit / (fill.size() + EventBacklog::per_event_cost) + 2;
    EXPECT_LE(services->page.pending(), bound);
    EXPECT_LE(services->backlog->size(), limit);
    EXPECT_LT(emitted.load(), lines);

    // The main loop's own work is not held back meanwhile; an answer waits
    // for the lines emitted before it.
    std::vector<CommandAnswer> answers;
    const int emitted_before_answer = emitted.load();
    std::size_t answered = 0, answered_when_finished = 0;
    std::thread answering([r = app->responder([&](CommandAnswer a) {
        answers.push_back(std::move(a));
        answered_when_finished = answered;
    })]() mutable { r.resolve(Json("answered")); });
    answering.join();
    bool emitted_on_main = false;
    MainQueue::instance().post([&] {
        app->emit("install-log", "from the main loop");
        emitted_on_main = true;
    });
    iterate_until([&] { return emitted_on_main; });
    EXPECT_TRUE(emitted_on_main);
    drain_main_queue();
    EXPECT_TRUE(answers.empty()) << "the answer overtook the lines before it";
    EXPECT_LE(services->page.pending(), bound + 1);
    EXPECT_LT(emitted.load(), lines);

    // Once the page answers, each answer lets the next batch go and the worker on.
    std::size_t peak_pending = 0;
    std::size_t peak_backlog = 0;
    iterate_until([&] {
        peak_pending = std::max(peak_pending, services->page.pending());
        peak_backlog = std::max(peak_backlog, services->backlog->size());
        if (answered < held.answers.size()) held.answer(answered++);
        return emitted.load() == lines && !services->page.in_flight() && services->backlog->size() == 0;
    });
    worker.join();
    EXPECT_LE(peak_pending, bound + 1);
    EXPECT_LE(peak_backlog, limit + one_event);
    EXPECT_EQ(held.sends_while_in_flight, 0);

    std::vector<std::string> got;
    for (const auto& batch : held.batches)
        for (auto& p : testing::payloads(batch)) got.push_back(std::move(p));
    ASSERT_EQ(got.size(), static_cast<std::size_t>(lines) + 1);
    int next = 0;
    for (const std::string& p : got) {
        if (p == "from the main loop") continue;
        ASSERT_EQ(p, std::to_string(next) + " " + fill);
        ++next;
    }
    EXPECT_EQ(next, lines);

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].value, Json("answered"));
    std::size_t run_before_answer = 0;
    for (std::size_t b = 0; b < answered_when_finished; ++b)
        run_before_answer += testing::payloads(held.batches[b]).size();
    EXPECT_GE(run_before_answer, static_cast<std::size_t>(emitted_before_answer));
}

// As an install does: lines from a worker, then the answer. The page must
// have run every line before the answer reaches it (the install dialog shows
// its end on the answer), and nothing emitted after it goes before it.
TEST(ShellAppHandle, AnAnswerReachesThePageAfterTheEventsEmittedBeforeIt) {
    constexpr int lines = 5000;
    auto services = std::make_shared<ShellServices>();
    services->events.add("install-log", 1);
    std::vector<std::string> batches;
    std::size_t run = 0;  // payloads of the batches the page has run
    services->page.set_sender([&](const std::string& batch, std::function<void()> done) {
        batches.push_back(batch);
        on_a_later_turn([&run, batch, done = std::move(done)] {
            run += testing::payloads(batch).size();
            done();
        });
    });
    auto app = std::make_shared<ShellAppHandle>(services);

    std::optional<std::size_t> run_at_answer;
    bool later_line_went_first = false;
    std::thread worker([&, r = app->responder([&](CommandAnswer) {
        run_at_answer = run;
        for (const auto& b : batches)
            if (b.find("after the answer") != std::string::npos) later_line_went_first = true;
    })]() mutable {
        for (int i = 0; i < lines; ++i) app->emit("install-log", "line " + std::to_string(i));
        r.resolve(Json(nullptr));
        app->emit("install-log", "after the answer");
    });
    iterate_until([&] { return run == lines + 1u; });
    worker.join();
    drain_main_queue();
    ASSERT_TRUE(run_at_answer.has_value());
    EXPECT_EQ(*run_at_answer, static_cast<std::size_t>(lines));
    EXPECT_FALSE(later_line_went_first);
    EXPECT_GT(batches.size(), 2u) << "no batch boundary was crossed";
}

TEST(ShellAppHandle, ALastLinesListenerNeverHoldsTheEmitter) {
    constexpr int lines = 50000;
    auto services = std::make_shared<ShellServices>();
    services->backlog = std::make_shared<EventBacklog>(64 * 1024);
    services->events.add("install-log", 1, 50);
    services->listeners_changed("install-log");
    HeldPage held;
    services->page.set_sender(held.sender());
    AppHandlePtr app = std::make_shared<ShellAppHandle>(services);

    // The page keeps the first batch unanswered the whole time.
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < lines; ++i) app->emit("install-log", "line " + std::to_string(i));
        finished = true;
    });
    std::size_t peak_pending = 0;
    iterate_until([&] {
        peak_pending = std::max(peak_pending, services->page.pending());
        return finished.load();
    });
    worker.join();
    drain_main_queue();
    EXPECT_TRUE(finished);
    EXPECT_LE(peak_pending, 50u);
    ASSERT_EQ(held.batches.size(), 1u);

    // Answered, the page gets what was left: the last 50 lines, and the count of the others.
    while (held.answers.size() < 10 && services->page.in_flight()) held.answer_last();
    EXPECT_FALSE(services->page.in_flight());
    std::vector<std::string> last;
    for (int i = lines - 50; i < lines; ++i) last.push_back("line " + std::to_string(i));
    EXPECT_EQ(testing::payloads(held.batches.back()), last);
    std::size_t accounted = 0;
    for (const auto& batch : held.batches) accounted += testing::payloads(batch).size() + testing::skipped(batch);
    EXPECT_EQ(accounted, static_cast<std::size_t>(lines));
    EXPECT_EQ(services->backlog->size(), 0u);
}

// A batch whose answer never comes (the document went, or the window) must
// not hold the emitting threads: an install would stall behind a full backlog
// and, with the window closed, the process would wait for it for good.
TEST(ShellAppHandle, APageGoneWithABatchOnItsWayNoLongerHoldsTheEmitter) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "window closed" : "page replaced");
        constexpr int lines = 20000;
        HeldShell shell(16 * 1024);
        auto& [services, held, app] = shell;

        std::atomic<int> emitted{0};
        std::thread worker = emit_lines(
            app, lines, [](int i) { return "line " + std::to_string(i); }, emitted);
        iterate_until([&] { return services->backlog->size() + 200 > services->backlog->limit(); });
        drain_main_queue();
        ASSERT_EQ(held.batches.size(), 1u);
        ASSERT_LT(emitted.load(), lines) << "the worker was never held";

        if (closed) {
            services->page_closed();
        } else {
            services->page_replaced();
            services->events.add("install-log", 2);  // the new document listens
            services->listeners_changed("install-log");
        }
        // The new page answers what it is sent; the old batch stays unanswered.
        std::size_t answered = 1;
        iterate_until([&] {
            if (answered < held.answers.size()) held.answer(answered++);
            return emitted.load() == lines;
        });
        EXPECT_EQ(emitted.load(), lines);
        worker.join();
        drain_main_queue();
        held.answer(0);  // the old document's late answer changes nothing
        drain_main_queue();
        EXPECT_EQ(services->backlog->size(), 0u);
        if (closed) {
            EXPECT_EQ(held.batches.size(), 1u) << "nothing goes to a closed window";
        } else {
            // The new page is served in turn; its handler is the only target.
            while (answered < held.answers.size()) held.answer(answered++);
            ASSERT_GE(held.batches.size(), 2u);
            EXPECT_EQ(held.batches.back().rfind("[[[2],", 0), 0u) << held.batches.back();
            EXPECT_EQ(testing::payloads(held.batches.back()).back(), "line " + std::to_string(lines - 1));
        }
        EXPECT_EQ(held.sends_while_in_flight, 0);
    }
}

}  // namespace
}  // namespace tarnvik::shell
