#include "shell/shell_router.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/extensions.hpp"
#include "support/page_batches.hpp"

namespace tarnvik::shell {
namespace {

using testing::Delivered;

class ShellRouterTest : public ::testing::Test {
protected:
    ShellRouterTest() {
        // A page that runs each batch at once.
        services_->page.set_sender([this](const std::string& batch, std::function<void()> done) {
            for (Delivered& d : testing::deliveries(batch)) delivered_.push_back(std::move(d));
            done();
        });
        services_->open_link = [this](const std::string& url) -> Result<void> {
            opened_.push_back(url);
            if (open_failure_) return make_error(*open_failure_);
            return success();
        };
        router_.add_extension(opener_extension());
        router_.add_extension(file_system_extension());
        router_.add_extension(dialog_extension());
        router_.add_extension(http_extension());
    }

    // Routes one call; the answer, when it came before route returned.
    std::optional<CommandAnswer> call(const std::string& name, CommandArgs args = Json::object()) {
        std::optional<CommandAnswer> got;
        router_.route(CommandRequest{name, std::move(args), nullptr, Responder([&](CommandAnswer a) { got = a; })});
        return got;
    }
    CommandAnswer answered(const std::string& name, Json args = Json::object()) {
        auto a = call(name, std::move(args));
        EXPECT_TRUE(a.has_value()) << name << " was not answered";
        return a.value_or(CommandAnswer::refusal("(no answer)"));
    }
    static std::string refusal(const CommandAnswer& a) {
        return a.ok ? "(success " + a.value.dump() + ")" : a.value.get<std::string>();
    }

    std::vector<std::string> program_calls_;
    std::function<bool(CommandRequest&&)> program_ = [](CommandRequest&&) { return false; };
    std::shared_ptr<ShellServices> services_ = std::make_shared<ShellServices>();
    ShellRouter router_{[this](CommandRequest&& r) {
                            program_calls_.push_back(r.name);
                            return program_(std::move(r));
                        },
                        services_};
    std::vector<Delivered> delivered_;
    std::vector<std::string> opened_;
    std::optional<std::string> open_failure_;
};

TEST_F(ShellRouterTest, UnknownProgramCommandIsNotFound) {
    for (const char* name : {"Read_Config", "read-config", "", " read_config"}) {
        EXPECT_EQ(refusal(answered(name)), "Command " + std::string(name) + " not found");
    }
    EXPECT_EQ(program_calls_, (std::vector<std::string>{"Read_Config", "read-config", "", " read_config"}));
}

TEST_F(ShellRouterTest, ProgramAnswersPassThroughUnchanged) {
    program_ = [](CommandRequest&& r) {
        if (r.name == "read_config")
            r.respond.resolve(Json("gaps_in = 5\n"));
        else
            r.respond.reject("Failed to read config: No such file or directory (os error 2)");
        return true;
    };
    CommandAnswer ok = answered("read_config");
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.value, Json("gaps_in = 5\n"));
    EXPECT_EQ(refusal(answered("write_config")), "Failed to read config: No such file or directory (os error 2)");
}

TEST_F(ShellRouterTest, LaterAnswerOfATaskIsTheOnlyAnswer) {
    std::optional<CommandRequest> kept;
    program_ = [&](CommandRequest&& r) {
        kept.emplace(std::move(r));
        return true;
    };
    std::vector<CommandAnswer> answers;
    router_.route(CommandRequest{"install_hyprland_deps", Json::object(), nullptr,
                                 Responder([&](CommandAnswer a) { answers.push_back(a); })});
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(kept.has_value());
    kept->respond.resolve(Json(nullptr));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].ok);
}

TEST_F(ShellRouterTest, ShellCommandsOutsideTheGrantAreRefusedAndReachNothing) {
    for (const char* name : {"ext:fs.read_file", "ext:dialog.open", "ext:http.fetch", "ext:opener.open_path",
                             "ext:opener.execute", "shell:secret.get", "shell:event.listen2", "shell:window"}) {
        EXPECT_EQ(refusal(answered(name)), "Command " + std::string(name) + " is not allowed by the page-access grant");
    }
    EXPECT_TRUE(program_calls_.empty());
    EXPECT_TRUE(opened_.empty());
}

TEST_F(ShellRouterTest, GrantedCommandsWithoutABodyAreNotSupported) {
    for (const char* name : {"shell:window.close", "shell:app.version", "shell:tray.create", "shell:event.emit_to"})
        EXPECT_EQ(refusal(answered(name)), "Command " + std::string(name) + " is not supported by this shell");
    EXPECT_TRUE(program_calls_.empty());
}

TEST_F(ShellRouterTest, EventsReachEveryListenerOfTheirNameUntilUnlistened) {
    CommandAnswer a = answered("shell:event.listen", {{"event", "install-log"}, {"handler", 1}});
    CommandAnswer b = answered("shell:event.listen", {{"event", "install-log"}, {"handler", 2}});
    CommandAnswer c = answered("shell:event.listen", {{"event", "install-progress"}, {"handler", 3}});
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    EXPECT_NE(a.value, b.value);

    services_->emit("install-log", Json("line one"));
    EXPECT_EQ(delivered_, (std::vector<Delivered>{{1, "\"line one\""}, {2, "\"line one\""}}));

    delivered_.clear();
    CommandAnswer off = answered("shell:event.unlisten", {{"event", "install-log"}, {"id", a.value}});
    EXPECT_TRUE(off.ok);
    EXPECT_EQ(off.value, Json(nullptr));
    services_->emit("install-log", Json("line two"));
    services_->emit("install-progress", Json("Installing..."));
    EXPECT_EQ(delivered_, (std::vector<Delivered>{{2, "\"line two\""}, {3, "\"Installing...\""}}));

    // An id of another event's listener removes nothing.
    delivered_.clear();
    EXPECT_TRUE(answered("shell:event.unlisten", {{"event", "install-log"}, {"id", c.value}}).ok);
    services_->emit("install-progress", Json("still here"));
    EXPECT_EQ(delivered_, (std::vector<Delivered>{{3, "\"still here\""}}));
}

TEST_F(ShellRouterTest, AListenerMayAskForOnlyTheLastPayloads) {
    ASSERT_TRUE(answered("shell:event.listen", {{"event", "install-log"}, {"handler", 4}, {"last", 50}}).ok);
    ASSERT_TRUE(answered("shell:event.listen", {{"event", "install-log"}, {"handler", 5}}).ok);
    EXPECT_EQ(services_->events.targets_for("install-log"),
              (std::vector<EventTarget>{{.handler = 4, .last = 50}, {.handler = 5, .last = 0}}));
}

TEST_F(ShellRouterTest, EmitFromThePageCarriesAnyJsonPayload) {
    ASSERT_TRUE(answered("shell:event.listen", {{"event", "custom/ev:1"}, {"handler", 9}}).ok);
    EXPECT_TRUE(answered("shell:event.emit", {{"event", "custom/ev:1"}, {"payload", {{"n", 1}}}}).ok);
    EXPECT_TRUE(answered("shell:event.emit", {{"event", "custom/ev:1"}}).ok);
    EXPECT_EQ(delivered_, (std::vector<Delivered>{{9, "{\"n\":1}"}, {9, "null"}}));
}

TEST_F(ShellRouterTest, EventCommandsCheckTheirArguments) {
    const std::pair<const char*, Json> cases[] = {
        {"shell:event.listen", {{"handler", 1}}},
        {"shell:event.listen", {{"event", "install-log"}}},
        {"shell:event.listen", {{"event", 5}, {"handler", 1}}},
        {"shell:event.listen", {{"event", ""}, {"handler", 1}}},
        {"shell:event.listen", {{"event", "two words"}, {"handler", 1}}},
        {"shell:event.listen", {{"event", "install-log"}, {"handler", 0}}},
        {"shell:event.listen", {{"event", "install-log"}, {"handler", -3}}},
        {"shell:event.listen", {{"event", "install-log"}, {"handler", 1.5}}},
        {"shell:event.listen", {{"event", "install-log"}, {"handler", "1"}}},
        {"shell:event.listen", {{"event", "install-log"}, {"handler", 1}, {"last", 0}}},
        {"shell:event.listen", {{"event", "install-log"}, {"handler", 1}, {"last", -50}}},
        {"shell:event.listen", {{"event", "install-log"}, {"handler", 1}, {"last", "50"}}},
        {"shell:event.listen", {{"event", "install-log"}, {"handler", 1}, {"last", nullptr}}},
        {"shell:event.listen", Json::array()},
        {"shell:event.unlisten", {{"event", "install-log"}}},
        {"shell:event.emit", Json(nullptr)},
    };
    for (const auto& [name, args] : cases) {
        CommandAnswer a = answered(name, args);
        EXPECT_FALSE(a.ok) << name << " " << args.dump();
        EXPECT_TRUE(a.value.get<std::string>().starts_with("invalid args `")) << a.value.dump();
    }
    EXPECT_EQ(services_->events.size(), 0u);
    EXPECT_EQ(
        refusal(answered("shell:event.listen", {{"handler", 1}})),
        "invalid args `event` for command `shell:event.listen`: command shell:event.listen missing required key event");
}

TEST_F(ShellRouterTest, ShellCommandsRefuseABytesPayload) {
    auto a = call("shell:event.listen", RawBytes{'{', '}'});
    ASSERT_TRUE(a.has_value());
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(services_->events.size(), 0u);
}

TEST_F(ShellRouterTest, LinkOpeningTakesOnlyWebAddresses) {
    for (const char* url : {"https://wiki.hypr.land/Getting-Started/Installation/", "http://example.com"})
        EXPECT_TRUE(answered("ext:opener.open_url", {{"url", url}}).ok) << url;
    EXPECT_EQ(opened_,
              (std::vector<std::string>{"https://wiki.hypr.land/Getting-Started/Installation/", "http://example.com"}));
    opened_.clear();
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "tarnvik://localhost/index.html", "https://a b/",
          "https://x/\n--new", "ftp://example.com/", "https://user@host/", "https:"}) {
        CommandAnswer a = answered("ext:opener.open_url", {{"url", url}});
        EXPECT_FALSE(a.ok) << url;
    }
    EXPECT_TRUE(opened_.empty());
    EXPECT_FALSE(answered("ext:opener.open_url", Json::object()).ok);
}

TEST_F(ShellRouterTest, FailedLinkOpeningIsReported) {
    open_failure_ = "No application is registered as handling this file";
    EXPECT_EQ(refusal(answered("ext:opener.open_url", {{"url", "https://example.com/"}})),
              "Failed to open https://example.com/: No application is registered as handling this file");
}

TEST_F(ShellRouterTest, ExtensionsKeepTheirRegistrationOrder) {
    EXPECT_EQ(router_.extension_names(), (std::vector<std::string>{"opener", "fs", "dialog", "http"}));
}

TEST_F(ShellRouterTest, SecretCommandsReachTheStoreAndCarryItsFailures) {
    std::optional<std::string> kept;
    std::optional<std::string> failure;
    services_->keep_secret = [&](const std::string& token) -> Result<void> {
        if (failure) return make_error(*failure);
        kept = token;
        return success();
    };
    services_->read_secret = [&]() -> Result<std::optional<std::string>> {
        if (failure) return make_error(*failure);
        return kept;
    };
    services_->remove_secret = [&]() -> Result<void> {
        if (failure) return make_error(*failure);
        kept.reset();
        return success();
    };

    EXPECT_EQ(answered("shell:secret.read").value, Json(nullptr));
    EXPECT_TRUE(answered("shell:secret.keep", Json{{"token", "tok-1"}}).ok);
    EXPECT_EQ(kept, "tok-1");
    EXPECT_EQ(answered("shell:secret.read").value, Json("tok-1"));
    EXPECT_TRUE(answered("shell:secret.remove").ok);
    EXPECT_EQ(answered("shell:secret.read").value, Json(nullptr));

    // A keep without a token text stores nothing.
    auto bad = answered("shell:secret.keep", Json{{"token", 5}});
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(kept.has_value());

    failure = "Failed to reach the secret store: no service";
    for (const char* name : {"shell:secret.read", "shell:secret.remove"})
        EXPECT_EQ(refusal(answered(name)), *failure) << name;
    EXPECT_EQ(refusal(answered("shell:secret.keep", Json{{"token", "t"}})), *failure);
    EXPECT_TRUE(program_calls_.empty());
}

TEST_F(ShellRouterTest, SecretCommandsAnswerFromTheirBlockingJob) {
    std::vector<std::function<void()>> jobs;
    services_->run_blocking = [&](std::function<void()> job) { jobs.push_back(std::move(job)); };
    services_->read_secret = []() -> Result<std::optional<std::string>> { return std::optional<std::string>("tok"); };
    std::optional<CommandAnswer> read, dropped;
    auto route = [&](std::optional<CommandAnswer>& into) {
        router_.route(CommandRequest{"shell:secret.read", Json::object(), nullptr,
                                     Responder([&into](CommandAnswer a) { into = a; })});
    };
    route(read);
    // Nothing is answered on the main loop's turn; the job answers later.
    EXPECT_FALSE(read.has_value());
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->value, Json("tok"));
    // A job that never runs still answers its call.
    route(dropped);
    ASSERT_EQ(jobs.size(), 2u);
    jobs.clear();
    ASSERT_TRUE(dropped.has_value());
    EXPECT_FALSE(dropped->ok);
    EXPECT_EQ(dropped->value, Json(dropped_call_text));
}

}  // namespace
}  // namespace tarnvik::shell
