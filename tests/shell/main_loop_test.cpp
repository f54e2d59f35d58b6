// Marshalling to the main loop: queued work, answers and events posted from
// worker threads run on the thread of the main loop, in the order posted.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "shell/glib_main_queue.hpp"
#include "shell/shell_app_handle.hpp"
#include "support/page_batches.hpp"

namespace tarnvik::shell {
namespace {

// Runs the default main context until done() or a generous limit.
void iterate_until(const std::function<bool()>& done) {
    // The time limit keeps a stuck test from hanging, and FALSE makes each iteration return when
    // nothing is ready, so done() is checked again.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < limit) g_main_context_iteration(nullptr, FALSE);
}

TEST(MainQueue, RunsPostedWorkOnTheMainLoopInOrder) {
    // Four threads of 2000 posts each, 8000 closures in all.
    constexpr int threads = 4, per_thread = 2000;
    const auto main_thread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(threads);
    std::atomic<int> off_main{0};
    int total = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i)
                MainQueue::instance().post([&, t, i] {
                    // Atomic because this line exists to catch a closure running off the main
                    // thread; seen and total are plain, which holds only while every closure runs
                    // on the main thread.
                    if (std::this_thread::get_id() != main_thread) ++off_main;
                    seen[t].push_back(i);
                    ++total;
                });
        });
    // All workers are joined before the loop runs, so the whole backlog is queued first. Only the
    // order within each thread is checked, since posts from different threads may interleave.
    for (auto& w : workers) w.join();
    iterate_until([&] { return total == threads * per_thread; });
    EXPECT_EQ(total, threads * per_thread);
    EXPECT_EQ(off_main.load(), 0);
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(per_thread));
        // ASSERT stops at the first mismatch rather than reporting thousands.
        for (int i = 0; i < per_thread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

// A shell that hands every batch over at once.
std::shared_ptr<ShellAppHandle> shell_app(const std::shared_ptr<ShellServices>& services) {
    // The sender calls done at once, so each batch counts as delivered as soon as it is handed
    // over.
    services->page.set_sender([](const std::string&, std::function<void()> done) { done(); });
    return std::make_shared<ShellAppHandle>(services);
}

TEST(ShellResponder, AnswerFromAWorkerIsFinishedOnTheMainLoop) {
    const auto main_thread = std::this_thread::get_id();
    auto services = std::make_shared<ShellServices>();
    std::vector<CommandAnswer> answers;
    bool on_main = false;
    Responder respond = shell_app(services)->responder([&](CommandAnswer a) {
        on_main = std::this_thread::get_id() == main_thread;
        answers.push_back(std::move(a));
    });
    std::thread worker([r = std::move(respond)]() mutable {
        // Only the first answer counts: the reject after resolve must not produce a second one.
        r.resolve(Json(nullptr));
        r.reject("a second answer is ignored");
    });
    worker.join();
    // The worker only posts, so nothing is finished until the main loop is iterated.
    EXPECT_TRUE(answers.empty()) << "finished before the main loop ran";
    iterate_until([&] { return !answers.empty(); });
    // One more iteration gives a second answer the chance to arrive, so a size of 1 shows the
    // reject was dropped.
    g_main_context_iteration(nullptr, FALSE);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
    EXPECT_TRUE(on_main);
}

TEST(ShellResponder, DroppedCallIsRefusedInsteadOfLeftHanging) {
    auto services = std::make_shared<ShellServices>();
    std::vector<CommandAnswer> answers;
    std::thread worker(
        [r = shell_app(services)->responder([&](CommandAnswer a) { answers.push_back(std::move(a)); })]() mutable {
            // Moved into a local that is destroyed when the lambda ends, so the responder goes
            // away unanswered on the worker; that must still post a refusal.
            Responder dropped = std::move(r);  // goes away unanswered on this thread
        });
    worker.join();
    iterate_until([&] { return !answers.empty(); });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].ok);
    EXPECT_EQ(answers[0].value, Json(dropped_call_text));
}

TEST(ShellAppHandle, EventsEmittedOnAWorkerReachListenersOnTheMainLoop) {
    const auto main_thread = std::this_thread::get_id();
    auto services = std::make_shared<ShellServices>();
    std::vector<std::string> delivered;
    bool all_on_main = true;
    services->page.set_sender([&](const std::string& batch, std::function<void()> done) {
        all_on_main = all_on_main && std::this_thread::get_id() == main_thread;
        // testing::deliveries splits a batch into handler id and payload pairs, turned into "id
        // payload" strings here.
        for (const auto& d : testing::deliveries(batch))
            delivered.push_back(std::to_string(d.handler) + " " + d.payload);
        done();
    });
    // Listener ids 7 and 8 are tied to these event names; "nobody-listens" has no listener, so its
    // emit delivers nothing.
    services->events.add("install-progress", 7);
    services->events.add("install-log", 8);
    AppHandlePtr app = std::make_shared<ShellAppHandle>(services);

    std::thread worker([app] {
        app->emit("install-progress", "Installing dependencies...");
        app->emit("install-log", "Reading package lists... \"quoted\"");
        app->emit("nobody-listens", "x");
    });
    worker.join();
    // emit on the worker only queues, so nothing has been delivered yet.
    EXPECT_TRUE(delivered.empty());
    iterate_until([&] { return delivered.size() == 2; });
    // An extra iteration, so a stray third delivery would show in the comparison.
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(delivered, (std::vector<std::string>{"7 \"Installing dependencies...\"",
                                                   "8 \"Reading package lists... \\\"quoted\\\"\""}));
    EXPECT_TRUE(all_on_main);
}

TEST(ShellAppHandle, PayloadsAreTheJsonStringsTheJsonLibraryWrites) {
    const std::string texts[] = {
        "",
        "plain",
        "quote \" and backslash \\",
        "tab\tnew\nline\rret\bbs\fff",
        "\x01\x1f\x7f",
        "non-ascii: \u00e9\u4e2d\U0001F600",
        std::string("nul\0inside", 11),
    };
    // The explicit length 11 keeps the embedded NUL, so json_string must also match the library's
    // dump for a string with a zero byte inside.
    for (const std::string& text : texts) EXPECT_EQ(json_string(text), Json(text).dump()) << text;
    // An invalid sequence becomes U+FFFD, as the page would show it.
    EXPECT_EQ(json_string("a\xff\xfe"
                          "b"),
              "\"a\uFFFD\uFFFD"
              "b\"");
}

TEST(ShellAppHandle, EmitAfterTheShellIsGoneIsIgnored) {
    auto services = std::make_shared<ShellServices>();
    int delivered = 0;
    services->page.set_sender([&](const std::string&, std::function<void()> done) {
        ++delivered;
        done();
    });
    services->events.add("install-log", 1);
    AppHandlePtr app = std::make_shared<ShellAppHandle>(services);
    app->emit("install-log", "late");
    // The last outside reference to the services goes before the loop runs the queued emit; a
    // count of 0 shows the handle does not keep them alive for delivery.
    services.reset();
    bool marker = false;
    // Posted after the emit, and the queue runs in order, so once marker is set the emit's queued
    // work has run.
    MainQueue::instance().post([&] { marker = true; });
    iterate_until([&] { return marker; });
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace tarnvik::shell
