// The secret commands through the router with the runner the shell uses, on
// a pool of several threads: a logout's remove must find the keep before it
// done, however long that keep takes (an unlock prompt, a slow bus).
#include "shell/serial_jobs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "shell/shell_router.hpp"

namespace tarnvik::shell {
namespace {

using namespace std::chrono_literals;

// One token, like the real store; counts how many operations overlap.
class FakeStore {
public:
    Result<void> keep(const std::string& token) {
        Busy busy(*this);
        if (keep_gate_) keep_gate_->wait();
        std::lock_guard lock(mutex_);
        token_ = token;
        return success();
    }
    Result<std::optional<std::string>> read() {
        Busy busy(*this);
        std::lock_guard lock(mutex_);
        return token_;
    }
    Result<void> remove() {
        Busy busy(*this);
        std::lock_guard lock(mutex_);
        token_.reset();
        return success();
    }

    std::optional<std::shared_future<void>> keep_gate_;
    std::atomic<int> most_at_once{0};

private:
    struct Busy {
        explicit Busy(FakeStore& s) : s(s) {
            const int now = ++s.running_;
            int seen = s.most_at_once.load();
            while (now > seen && !s.most_at_once.compare_exchange_weak(seen, now)) {
            }
        }
        ~Busy() { --s.running_; }
        FakeStore& s;
    };
    std::mutex mutex_;
    std::optional<std::string> token_;
    std::atomic<int> running_{0};
};

class SecretOrder : public ::testing::Test {
protected:
    SecretOrder() {
        services_->keep_secret = [this](const std::string& t) { return store_.keep(t); };
        services_->read_secret = [this] { return store_.read(); };
        services_->remove_secret = [this] { return store_.remove(); };
        services_->run_blocking = one_at_a_time_on(pool_);
    }
    ~SecretOrder() override { pool_.join(); }

    std::future<CommandAnswer> send(const std::string& name, Json args = Json::object()) {
        auto answer = std::make_shared<std::promise<CommandAnswer>>();
        auto future = answer->get_future();
        router_.route(CommandRequest{name, std::move(args), nullptr,
                                     Responder([answer](CommandAnswer a) { answer->set_value(std::move(a)); })});
        return future;
    }
    static CommandAnswer answer_of(std::future<CommandAnswer>& f) {
        EXPECT_EQ(f.wait_for(30s), std::future_status::ready) << "no answer";
        return f.valid() && f.wait_for(0s) == std::future_status::ready ? f.get() : CommandAnswer::refusal("none");
    }

    asio::thread_pool pool_{4};
    FakeStore store_;
    std::shared_ptr<ShellServices> services_ = std::make_shared<ShellServices>();
    ShellRouter router_{[](CommandRequest&&) { return false; }, services_};
};

TEST_F(SecretOrder, KeepThenRemoveLeavesNothingWhateverTheKeepsDelay) {
    for (auto delay : {0ms, 20ms, 300ms}) {
        SCOPED_TRACE(std::to_string(delay.count()) + " ms");
        std::promise<void> release;
        store_.keep_gate_ = release.get_future().share();
        auto kept = send("shell:secret.keep", Json{{"token", "tok"}});
        auto removed = send("shell:secret.remove");
        std::this_thread::sleep_for(delay);  // the keep is still waiting on its unlock
        release.set_value();
        EXPECT_TRUE(answer_of(kept).ok);
        EXPECT_TRUE(answer_of(removed).ok);
        store_.keep_gate_.reset();
        auto read = send("shell:secret.read");
        EXPECT_EQ(answer_of(read).value, Json(nullptr));
    }
}

TEST_F(SecretOrder, CommandsRunOneAtATimeInTheOrderSent) {
    std::vector<std::future<CommandAnswer>> answers;
    std::vector<Json> expected;
    for (int round = 0; round < 20; ++round) {
        const std::string token = "tok-" + std::to_string(round);
        answers.push_back(send("shell:secret.keep", Json{{"token", token}}));
        answers.push_back(send("shell:secret.read"));
        expected.insert(expected.end(), {Json(nullptr), Json(token)});
        if (round % 3 == 2) {
            answers.push_back(send("shell:secret.remove"));
            answers.push_back(send("shell:secret.read"));
            expected.insert(expected.end(), {Json(nullptr), Json(nullptr)});
        }
    }
    for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answer_of(answers[i]).value, expected[i]) << i;
    EXPECT_EQ(store_.most_at_once.load(), 1);
}

}  // namespace
}  // namespace tarnvik::shell
