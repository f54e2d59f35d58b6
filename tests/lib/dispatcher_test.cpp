/*
 * Tests dispatch, which takes a named CommandRequest with JSON or raw-byte arguments and a
 * Responder, refuses bad arguments before any body runs, and then calls the matching body of a
 * Commands object. Inline commands run one at a time on the in_turn strand of inline_pool. Install
 * commands run as tasks on the pool passed in, take a turn from InstallLock and are counted in
 * RunningInstalls. RecordingCommands notes every body call and returns fixed answers, AnswerBox
 * gathers answers from any thread, and GatedCommands and GatedInstalls block their bodies on a
 * promise so the tests can check order, concurrency, refusals and counts while a call is still
 * running.
 */
#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <asio/post.hpp>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "lib/running_installs.hpp"
#include "temp_env.hpp"

namespace tarnvik {
namespace {

// Records which bodies ran and with what; answers fixed values.
class RecordingCommands : public Commands {
public:
    // Every body call in order, as its name plus its arguments, guarded by mu because bodies may
    // run on pool threads; the tests read it after waiting for answers or joining pools.
    std::vector<std::string> calls;
    std::mutex mu;

    // Appends under the lock, so bodies running on different threads can note calls at the same
    // time.
    void note(std::string what) {
        std::lock_guard lock(mu);
        calls.push_back(std::move(what));
    }

    // Each argument is put in brackets, so an empty list records plain "hyprctl" and arguments
    // with spaces stay apart: {"a b","$(x)"} becomes "hyprctl[a b][$(x)]".
    Result<std::string> hyprctl(const std::vector<std::string>& args) override {
        std::string joined;
        for (const auto& a : args) joined += "[" + a + "]";
        note("hyprctl" + joined);
        return std::string("out");
    }
    Result<std::string> get_option(const std::string& o) override {
        note("get_option:" + o);
        return std::string("opt");
    }
    Result<std::string> read_config() override {
        note("read_config");
        return std::string("text");
    }
    Result<void> write_config(const std::string& c) override {
        note("write_config:" + c);
        return success();
    }
    // The only inline body that fails, so a test can check that a failed Result becomes an answer
    // with ok false that carries its error text.
    Result<std::string> get_monitors() override {
        note("get_monitors");
        return make_error("monitors failed");
    }
    Result<std::string> apply_setting(const std::string& k, const std::string& v) override {
        note("apply_setting:" + k + "=" + v);
        return std::string("ok");
    }
    Result<std::string> export_config() override {
        note("export_config");
        return std::string("text");
    }
    Result<std::string> get_workspaces() override {
        note("get_workspaces");
        return std::string("[]");
    }
    Result<std::string> reload_hyprland() override {
        note("reload_hyprland");
        return std::string("ok");
    }
    // Only distro_id and package_manager are set; the other fields keep SystemInfo's defaults,
    // which the expected JSON in the tests spells out.
    SystemInfo get_system_info() override {
        note("get_system_info");
        SystemInfo i;
        i.distro_id = "debian";
        i.package_manager = "apt";
        return i;
    }
    bool check_hyprland_running() override {
        note("check_hyprland_running");
        return true;
    }
    bool check_hyprland_in_repos() override {
        note("check_hyprland_in_repos");
        return false;
    }
    Result<void> install_hyprland_deps(const AppHandlePtr&) override {
        note("install_hyprland_deps");
        return success();
    }
    // Fails with a fixed text, so the install tests can check that a task's error becomes its
    // answer.
    Result<void> install_hyprland_package(const AppHandlePtr&, const std::string& pm) override {
        note("install_hyprland_package:" + pm);
        return make_error("Unsupported package manager");
    }
    Result<void> build_hyprland_from_source(const AppHandlePtr&) override {
        note("build_hyprland_from_source");
        return success();
    }
};

// Collects the one answer of a call, possibly from another thread.
struct AnswerBox {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<CommandAnswer> answers;

    // The Responder captures this, so the box must outlive every call it is given; each answer is
    // stored under the lock and wakes any waiter.
    Responder responder() {
        return Responder([this](CommandAnswer a) {
            std::lock_guard lock(mu);
            answers.push_back(std::move(a));
            cv.notify_all();
        });
    }
    CommandAnswer wait_one() { return wait_for(1).front(); }
    // Waits at most ten seconds for n answers. On a timeout the failed EXPECT is recorded and the
    // list is padded with "<no answer>" refusals, so wait_one on an empty box returns a refusal
    // instead of reading past the end.
    std::vector<CommandAnswer> wait_for(std::size_t n) {
        std::unique_lock lock(mu);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return answers.size() >= n; }));
        while (answers.size() < n) answers.push_back(CommandAnswer::refusal("<no answer>"));
        return answers;
    }
    // Counts under the lock, so a test can check the number while answers may still arrive from
    // another thread.
    std::size_t count() {
        std::lock_guard lock(mu);
        return answers.size();
    }
};

struct Fixture : ::testing::Test {
    test::TempDir tmp;
    // The lock file sits in the test's own temporary directory, so each test starts with a fresh
    // install lock.
    InstallLock one_install{tmp / "install.lock"};
    RecordingCommands commands;
    // pool has two workers for install tasks; inline_pool has one worker, and in_turn is a strand
    // on it.
    asio::thread_pool pool{2};
    asio::thread_pool inline_pool{1};
    InTurn in_turn = asio::make_strand(inline_pool);
    AnswerBox box;

    bool call(std::string name, CommandArgs args) {
        return dispatch(CommandRequest{std::move(name), std::move(args), nullptr, box.responder()}, commands, pool,
                        in_turn, one_install);
    }
    // The destructor body runs before any member is destroyed, so joining here lets queued tasks
    // finish while commands, box and the lock they use still exist.
    ~Fixture() override {
        pool.join();
        inline_pool.join();
    }
};

using DispatcherTest = Fixture;

// Names are matched exactly: a change of case, a dash, a leading or trailing space or an empty
// name each make dispatch return false.
TEST_F(DispatcherTest, UnknownNamesAreNotHandledAndNothingRuns) {
    for (const char* name : {"Read_Config", "read-config", " read_config", "read_config ", "", "readconfig"}) {
        CommandRequest request{name, Json::object(), nullptr, box.responder()};
        // When dispatch returns false, the request must still hold its unanswered responder, which
        // is checked and then rejected below.
        EXPECT_FALSE(dispatch(std::move(request), commands, pool, in_turn, one_install)) << name;
        // Not taken over: the caller still holds the unanswered call and refuses it.
        EXPECT_FALSE(request.respond.answered()) << name;
        EXPECT_TRUE(box.answers.empty()) << name;
        // Answering here keeps the dropped request from sending a refusal later; the rejection
        // lands in the box, which is then cleared for the next name.
        request.respond.reject("not found");
        box.answers.clear();
    }
    EXPECT_TRUE(commands.calls.empty());
}

struct RefusalCase {
    const char* name;
    const char* args;  // JSON text
    const char* refusal;
};

class RefusalTest : public Fixture, public ::testing::WithParamInterface<RefusalCase> {};

// A refused call still counts as handled: dispatch returns true and the refusal comes through the
// responder with ok false.
TEST_P(RefusalTest, RefusesBeforeTheBodyRuns) {
    const auto& c = GetParam();
    ASSERT_TRUE(call(c.name, Json::parse(c.args)));
    CommandAnswer a = box.wait_one();
    pool.join();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, Json(c.refusal));
    EXPECT_TRUE(commands.calls.empty());
    // Exactly one answer arrives, so the refusal is never followed by a second answer from the
    // body.
    EXPECT_EQ(box.answers.size(), 1u);
}

// Each text names the failing key and the command. A JSON array counts as having no keys, and a
// wrong type names the JSON kind that was found and the kind that was expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        RefusalCase{
            "write_config", R"({})",
            "invalid args `content` for command `write_config`: command write_config missing required key content"},
        RefusalCase{
            "write_config", R"(["content"])",
            "invalid args `content` for command `write_config`: command write_config missing required key content"},
        RefusalCase{"write_config", R"({"content":5})",
                    "invalid args `content` for command `write_config`: invalid type: integer `5`, expected a string"},
        RefusalCase{"write_config", R"({"content":null})",
                    "invalid args `content` for command `write_config`: invalid type: null, expected a string"},
        RefusalCase{
            "apply_setting", R"({})",
            "invalid args `keyword` for command `apply_setting`: command apply_setting missing required key keyword"},
        RefusalCase{
            "apply_setting", R"({"keyword":"general:gaps_in"})",
            "invalid args `value` for command `apply_setting`: command apply_setting missing required key value"},
        RefusalCase{"apply_setting", R"({"keyword":"general:gaps_in","value":5})",
                    "invalid args `value` for command `apply_setting`: invalid type: integer `5`, expected a string"},
        // The first key that fails ends the call: keyword is reported, not value.
        RefusalCase{
            "apply_setting", R"({"keyword":true})",
            "invalid args `keyword` for command `apply_setting`: invalid type: boolean `true`, expected a string"},
        RefusalCase{"hyprctl", R"({"args":"version"})",
                    "invalid args `args` for command `hyprctl`: invalid type: string \"version\", expected a sequence"},
        RefusalCase{"hyprctl", R"({"args":["version",1]})",
                    "invalid args `args` for command `hyprctl`: invalid type: integer `1`, expected a string"},
        RefusalCase{"get_option", R"({"option":{}})",
                    "invalid args `option` for command `get_option`: invalid type: map, expected a string"},
        RefusalCase{"install_hyprland_package", R"({})",
                    "invalid args `packageManager` for command `install_hyprland_package`: command "
                    "install_hyprland_package missing required key packageManager"},
        RefusalCase{"install_hyprland_package", R"({"packageManager":["apt"]})",
                    "invalid args `packageManager` for command `install_hyprland_package`: invalid type: sequence, "
                    "expected a string"}));

// A RawBytes payload cannot supply named keys, so a command with keys refuses it with this text,
// while commands without keys accept it (see the inline cases).
TEST_F(DispatcherTest, RawBytesAreRefusedForCommandsWithKeys) {
    ASSERT_TRUE(call("write_config", RawBytes{'h', 'i'}));
    CommandAnswer a = box.wait_one();
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.value, Json("invalid args `content` for command `write_config`: command write_config expected a value "
                            "for key content but the IPC call used a bytes payload"));
    EXPECT_TRUE(commands.calls.empty());
}

// ok defaults to true, so only the failing case sets it.
struct SuccessCase {
    const char* name;
    CommandArgs args;
    const char* ran;
    Json answer;
    bool ok = true;
};

// The answer is the body's result encoded as JSON: a Result<void> becomes null, a bool becomes
// true or false, and a failed Result becomes its error text with ok false.
TEST_F(DispatcherTest, InlineCommandsAnswerWithTheirEncoding) {
    Json info = Json::parse(
        R"({"distro_id":"debian","distro_name":"Unknown","distro_version":"","hyprland_installed":false,)"
        R"("hyprland_version":"","hyprland_running":false,"package_manager":"apt","build_supported":false})");
    std::vector<SuccessCase> cases = {
        {"hyprctl", Json::parse(R"({"args":["version"]})"), "hyprctl[version]", Json("out")},
        {"hyprctl", Json::parse(R"({"args":[]})"), "hyprctl", Json("out")},
        {"hyprctl", Json::parse(R"j({"args":["a b","$(x)"],"extra":1})j"), "hyprctl[a b][$(x)]", Json("out")},
        {"get_option", Json::parse(R"({"option":"general:gaps_in"})"), "get_option:general:gaps_in", Json("opt")},
        // Keys a command does not have are ignored, even raw bytes for a command without keys.
        {"read_config", Json::parse(R"({"content":"x"})"), "read_config", Json("text")},
        {"read_config", RawBytes{1, 2}, "read_config", Json("text")},
        {"export_config", Json(nullptr), "export_config", Json("text")},
        {"write_config", Json::parse(R"({"content":""})"), "write_config:", Json(nullptr)},
        {"apply_setting", Json::parse(R"({"value":"5","keyword":"general:gaps_in"})"),
         "apply_setting:general:gaps_in=5", Json("ok")},
        {"get_monitors", Json::object(), "get_monitors", Json("monitors failed"), false},
        {"get_workspaces", Json::object(), "get_workspaces", Json("[]")},
        {"reload_hyprland", Json::object(), "reload_hyprland", Json("ok")},
        {"get_system_info", Json::object(), "get_system_info", info},
        {"check_hyprland_running", Json::object(), "check_hyprland_running", Json(true)},
        {"check_hyprland_in_repos", Json::object(), "check_hyprland_in_repos", Json(false)},
    };
    // The loop takes the cases by non-const reference, so each case's args can be moved into the
    // call.
    for (auto& c : cases) {
        // Cleared before each case, so wait_one and the calls check see only this case's answer
        // and body.
        box.answers.clear();
        commands.calls.clear();
        ASSERT_TRUE(call(c.name, std::move(c.args))) << c.name;
        CommandAnswer a = box.wait_one();
        EXPECT_EQ(a.ok, c.ok) << c.name;
        EXPECT_EQ(a.value, c.answer) << c.name;
        EXPECT_EQ(commands.calls, std::vector<std::string>{c.ran}) << c.name;
    }
}

// The dump is compared as text, so the order of the serialised fields is fixed, and not just their
// values.
TEST_F(DispatcherTest, SystemInfoKeepsItsKeyOrder) {
    ASSERT_TRUE(call("get_system_info", Json::object()));
    EXPECT_EQ(box.wait_one().value.dump(),
              R"({"distro_id":"debian","distro_name":"Unknown","distro_version":"","hyprland_installed":false,)"
              R"("hyprland_version":"","hyprland_running":false,"package_manager":"apt","build_supported":false})");
}

// Each case gets its own one-worker runtime, answer box and bodies, so no state carries over from
// one install case to the next.
TEST_F(DispatcherTest, InstallCommandsAnswerFromTheirTask) {
    struct TaskCase {
        const char* name;
        Json args;
        const char* ran;
        bool ok;
        Json answer;
    };
    const TaskCase cases[] = {
        {"install_hyprland_deps", Json::object(), "install_hyprland_deps", true, Json(nullptr)},
        {"install_hyprland_package", Json::parse(R"({"packageManager":"zypper"})"), "install_hyprland_package:zypper",
         false, Json("Unsupported package manager")},
        {"build_hyprland_from_source", Json::parse(R"({"ignored":true})"), "build_hyprland_from_source", true,
         Json(nullptr)},
    };
    for (const auto& c : cases) {
        asio::thread_pool runtime(1);
        AnswerBox answers;
        RecordingCommands bodies;
        // Hold the only worker so the dispatcher must return before the body runs.
        std::promise<void> gate;
        // The gate task holds runtime's only worker, so the install task posted by dispatch cannot
        // start until set_value; the empty box below therefore shows that dispatch returned before
        // any answer.
        asio::post(runtime, [f = gate.get_future().share()] { f.wait(); });
        ASSERT_TRUE(dispatch(CommandRequest{c.name, c.args, nullptr, answers.responder()}, bodies, runtime, in_turn,
                             one_install));
        EXPECT_TRUE(answers.answers.empty()) << c.name;
        gate.set_value();
        CommandAnswer a = answers.wait_one();
        runtime.join();
        EXPECT_EQ(a.ok, c.ok) << c.name;
        EXPECT_EQ(a.value, c.answer) << c.name;
        EXPECT_EQ(bodies.calls, std::vector<std::string>{c.ran}) << c.name;
    }
}

// hyprctl answers its arguments, and "hold" waits until released; counts the
// bodies that run at once and the threads they run on.
class GatedCommands : public RecordingCommands {
public:
    // One promise releases every blocked body; the shared_future lets several threads wait on it.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> on_caller{false};
    // Set when the object is built, on the test's thread, so a body can tell whether dispatch ran
    // it on the caller's thread.
    std::thread::id caller = std::this_thread::get_id();

    Result<std::string> hyprctl(const std::vector<std::string>& args) override {
        // running counts the bodies inside hyprctl at this moment, and most keeps the highest
        // count seen, so a final most of 1 means no two bodies overlapped.
        const int now = ++running;
        most = std::max(most.load(), now);
        // On the caller's thread a wait would never end: note it and go on.
        if (std::this_thread::get_id() == caller)
            on_caller = true;
        else if (args == std::vector<std::string>{"hold"})
            released.wait();
        (void)RecordingCommands::hyprctl(args);
        --running;
        // Answers with its first argument, so each answer can be matched to its call: ["hold"]
        // answers "hold".
        return args.empty() ? std::string() : args[0];
    }
};

// Install bodies that wait until released; counts how many started.
class GatedInstalls : public RecordingCommands {
public:
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};

    // Only the body that starts first blocks; any later one returns at once, so an install
    // dispatched after the release finishes without a new gate.
    Result<void> run() {
        if (++started == 1) released.wait();
        return success();
    }
    Result<void> install_hyprland_deps(const AppHandlePtr&) override { return run(); }
    Result<void> install_hyprland_package(const AppHandlePtr&, const std::string&) override { return run(); }
    Result<void> build_hyprland_from_source(const AppHandlePtr&) override { return run(); }
};

TEST_F(DispatcherTest, InlineCommandsRunInTurnOffTheCallersThreadAndAnswerInOrder) {
    GatedCommands bodies;
    auto send = [&](const char* name, const char* args) {
        return dispatch(CommandRequest{name, Json::parse(args), nullptr, box.responder()}, bodies, pool, in_turn,
                        one_install);
    };
    // The first body blocks until release and holds the strand, so the four later calls queue
    // behind it in the order they were sent.
    ASSERT_TRUE(send("hyprctl", R"({"args":["hold"]})"));
    // Without content this call is refused, but its refusal still takes its place in the answer
    // order.
    ASSERT_TRUE(send("write_config", R"({})"));
    ASSERT_TRUE(send("hyprctl", R"({"args":["a"]})"));
    ASSERT_TRUE(send("read_config", R"({})"));
    ASSERT_TRUE(send("hyprctl", R"({"args":["b"]})"));
    // Every call was taken over while the first still runs; none has an answer.
    EXPECT_EQ(box.count(), 0u);
    // Releasing lets the held body finish, and the queued calls then run one after another on the
    // strand.
    bodies.release.set_value();

    auto answers = box.wait_for(5);
    // Joining inline_pool first means every body has returned before its atomics and call list are
    // read.
    inline_pool.join();
    std::vector<Json> values;
    for (const auto& a : answers) values.push_back(a.value);
    EXPECT_EQ(values,
              (std::vector<Json>{Json("hold"),
                                 Json("invalid args `content` for command `write_config`: command write_config missing "
                                      "required key content"),
                                 Json("a"), Json("text"), Json("b")}));
    EXPECT_EQ(box.count(), 5u) << "each call is answered once";
    // A peak of 1 shows that the inline bodies never overlapped, even with the first one blocked.
    EXPECT_EQ(bodies.most.load(), 1);
    EXPECT_FALSE(bodies.on_caller.load());
    // The refused write_config ran no body, so only four calls are recorded.
    EXPECT_EQ(bodies.calls, (std::vector<std::string>{"hyprctl[hold]", "hyprctl[a]", "read_config", "hyprctl[b]"}));
}

// The second of two install calls is refused at once while the first runs,
// whichever two they are; once the first has ended, the next one starts.
TEST_F(DispatcherTest, AnInstallIsRefusedWhileAnotherRunsAndStartsOnceItHasEnded) {
    // Every ordered pair of the three install commands is tried, including a command paired with
    // itself.
    const char* names[] = {"install_hyprland_deps", "install_hyprland_package", "build_hyprland_from_source"};
    // One set of args serves all three: only install_hyprland_package reads packageManager, and
    // the others ignore it.
    const Json args = Json::parse(R"({"packageManager":"apt"})");
    for (const char* first : names) {
        for (const char* second : names) {
            // New bodies and answer boxes for each pair, so started and the gate begin again.
            GatedInstalls bodies;
            AnswerBox first_answer, second_answer, third_answer;
            ASSERT_TRUE(dispatch(CommandRequest{first, args, nullptr, first_answer.responder()}, bodies, pool, in_turn,
                                 one_install));
            // Whether or not a worker has taken the first up yet: its turn was taken at dispatch.
            ASSERT_TRUE(dispatch(CommandRequest{second, args, nullptr, second_answer.responder()}, bodies, pool,
                                 in_turn, one_install));
            // count() is read without waiting, so the refusal must already have been given while
            // dispatch ran.
            EXPECT_EQ(second_answer.count(), 1u) << "refused at once, not queued behind the first";
            CommandAnswer refused = second_answer.wait_one();
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.value, Json(std::string(install_running_text))) << first << " then " << second;

            bodies.release.set_value();
            EXPECT_TRUE(first_answer.wait_one().ok);
            // Free by the time the first call has its answer.
            ASSERT_TRUE(dispatch(CommandRequest{second, args, nullptr, third_answer.responder()}, bodies, pool, in_turn,
                                 one_install));
            EXPECT_TRUE(third_answer.wait_one().ok) << first << " then " << second;
            // Two bodies started: the first call and the third; the refused second never reached a
            // body.
            EXPECT_EQ(bodies.started.load(), 2) << first << " then " << second;
        }
    }
}

// A page that comes back asks what runs, then waits for its end.
TEST_F(DispatcherTest, APageThatComesBackLearnsOfTheInstallAndItsEnd) {
    // Emits a progress line and a log line before it blocks, then signals reported, so the test
    // asks for the status only once it exists.
    struct Reporting : GatedInstalls {
        std::promise<void> reported;
        Result<void> install_hyprland_deps(const AppHandlePtr& app) override {
            app->emit("install-progress", "Installing build dependencies...");
            app->emit("install-log", "Reading package lists...");
            reported.set_value();
            return run();
        }
    } bodies;
    auto ask = [&](const char* name, AnswerBox& answer) {
        return dispatch(CommandRequest{name, Json::object(), nullptr, answer.responder()}, bodies, pool, in_turn,
                        one_install);
    };
    AnswerBox idle, install, running, waited;
    // With no install running, current_install answers null.
    ASSERT_TRUE(ask("current_install", idle));
    EXPECT_EQ(idle.wait_one().value, Json(nullptr));

    ASSERT_TRUE(ask("install_hyprland_deps", install));
    bodies.reported.get_future().wait();
    ASSERT_TRUE(ask("current_install", running));
    // The status is the install's latest progress text; the log line does not appear in the
    // answer.
    EXPECT_EQ(running.wait_one().value,
              Json::parse(R"({"command":"install_hyprland_deps","status":"Installing build dependencies..."})"));
    AnswerBox after_wait;
    // wait_for_install stays unanswered while the install runs, yet the current_install sent after
    // it still gets its answer.
    ASSERT_TRUE(ask("wait_for_install", waited));
    ASSERT_TRUE(ask("current_install", after_wait));
    EXPECT_FALSE(after_wait.wait_one().value.is_null()) << "a wait holds up no inline command after it";
    EXPECT_EQ(waited.count(), 0u);

    bodies.release.set_value();
    EXPECT_TRUE(install.wait_one().ok);
    // Once the install has succeeded, the waiting call is answered with ok true and a null value.
    CommandAnswer ended = waited.wait_one();
    EXPECT_TRUE(ended.ok);
    EXPECT_EQ(ended.value, Json(nullptr));
}

// A page that waited for a failed install of this process learns its refusal.
TEST_F(DispatcherTest, AWaitForAFailedInstallIsRefusedWithItsText) {
    // Blocks like the other gated bodies, then fails with a fixed text whatever run returned.
    struct Failing : GatedInstalls {
        Result<void> build_hyprland_from_source(const AppHandlePtr&) override {
            (void)run();
            return make_error("Build failed - check the logs for details");
        }
    } bodies;
    AnswerBox install, waited, asked, later;
    ASSERT_TRUE(dispatch(CommandRequest{"build_hyprland_from_source", Json::object(), nullptr, install.responder()},
                         bodies, pool, in_turn, one_install));
    ASSERT_TRUE(dispatch(CommandRequest{"wait_for_install", Json::object(), nullptr, waited.responder()}, bodies, pool,
                         in_turn, one_install));
    // Answered in turn after the wait, so the wait has begun by then.
    ASSERT_TRUE(dispatch(CommandRequest{"current_install", Json::object(), nullptr, asked.responder()}, bodies, pool,
                         in_turn, one_install));
    asked.wait_one();
    bodies.release.set_value();
    CommandAnswer ended = waited.wait_one();
    EXPECT_FALSE(ended.ok);
    // The waiter gets the install's own error text, the same refusal the install's own caller
    // receives.
    EXPECT_EQ(ended.value, Json("Build failed - check the logs for details"));
    EXPECT_EQ(install.wait_one().value, Json("Build failed - check the logs for details"));

    // A wait that began with nothing under way knows of no failure.
    ASSERT_TRUE(dispatch(CommandRequest{"wait_for_install", Json::object(), nullptr, later.responder()}, bodies, pool,
                         in_turn, one_install));
    EXPECT_EQ(later.wait_one().value, Json(nullptr));
}

TEST_F(DispatcherTest, AnInstallIsRefusedWhileAnotherProcessHoldsTheLock) {
    // A second InstallLock on the same file takes the turn first, so the fixture's one_install
    // finds the lock already held.
    InstallLock elsewhere(tmp / "install.lock");
    auto turn = elsewhere.take("build_hyprland_from_source");
    ASSERT_TRUE(turn.ok()) << turn.error();
    ASSERT_TRUE(call("build_hyprland_from_source", Json::object()));
    CommandAnswer a = box.wait_one();
    EXPECT_EQ(a.value, Json(std::string(install_running_text)));
    pool.join();
    // The pool is joined before the check, so any body that had been posted would have run by now.
    EXPECT_TRUE(commands.calls.empty()) << "nothing ran";
}

// A window closed before a worker takes an install up, or while it runs,
// must still wait for it; inline commands never count.
TEST_F(DispatcherTest, AnInstallCountsAsRunningFromItsDispatchUntilItHasAnswered) {
    // RunningInstalls::process() is shared by the whole process, so the test first requires it to
    // be zero before it counts anything.
    RunningInstalls& installs = RunningInstalls::process();
    ASSERT_EQ(installs.count(), 0u);
    asio::thread_pool runtime(1);
    std::promise<void> gate;
    // The gate holds runtime's only worker again, so the install is counted while it is still
    // queued.
    asio::post(runtime, [f = gate.get_future().share()] { f.wait(); });

    std::optional<std::size_t> count_at_answer;
    // Records the count at the moment of answering; it must still be 1 there, so the count drops
    // only after the responder has run.
    Responder respond([&](CommandAnswer) { count_at_answer = installs.count(); });
    ASSERT_TRUE(dispatch(CommandRequest{"install_hyprland_deps", Json::object(), nullptr, std::move(respond)}, commands,
                         runtime, in_turn, one_install));
    ASSERT_TRUE(call("read_config", Json::object()));
    // The read_config call goes through the fixture's strand and is never counted, so the count
    // stays at 1.
    EXPECT_EQ(installs.count(), 1u) << "counted before a worker took it up; the inline command not at all";

    gate.set_value();
    runtime.join();
    EXPECT_EQ(count_at_answer, std::optional<std::size_t>(1)) << "the count fell before the install answered";
    EXPECT_EQ(installs.count(), 0u);
}

}  // namespace
TEST(Responder, AnswersOnceAndRefusesACallDroppedUnanswered) {
    std::vector<CommandAnswer> got;
    auto make = [&] { return Responder([&](CommandAnswer a) { got.push_back(std::move(a)); }); };
    {
        Responder r = make();
        r.resolve(Json(1));
        // The call is already answered, so this second answer adds nothing.
        r.reject("a second answer is ignored");
    }
    { Responder dropped = make(); }
    {
        Responder from = make();
        // Moving the responder leaves nothing in the moved-from one, so its destruction sends no
        // refusal.
        Responder to = std::move(from);  // the moved-from one holds nothing to refuse
        to.resolve(Json(2));
    }
    {
        Responder replaced = make();
        // Assigning over a responder that holds an unanswered call refuses that call before taking
        // the new one.
        replaced = make();  // the call it held is refused, not lost
        replaced.resolve(Json(3));
    }
    // Five answers: resolve 1, the dropped call's refusal, resolve 2, the replaced call's refusal
    // and resolve 3; the rejection after resolve 1 and the moved-from responder add none.
    ASSERT_EQ(got.size(), 5u);
    const std::vector<std::pair<bool, Json>> want = {{true, Json(1)},
                                                     {false, Json(dropped_call_text)},
                                                     {true, Json(2)},
                                                     {false, Json(dropped_call_text)},
                                                     {true, Json(3)}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].ok, want[i].first) << i;
        EXPECT_EQ(got[i].value, want[i].second) << i;
    }
}

}  // namespace tarnvik
