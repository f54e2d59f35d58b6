/*
 * Tests the hyprctl runners against a fake hyprctl shell script placed in a temporary directory
 * that the fixture makes the whole PATH. Each test writes the fake it needs. The recording fake
 * appends every argument, wrapped in angle brackets, to args.log, so a test can compare the exact
 * argument list as one string. expect_result checks both whether the call succeeded and the text
 * it returned. The cases cover a missing program, which stream an exit status selects, unchanged
 * arguments, the list each command builds, and byte-exact JSON. They also cover the "ok" check
 * that only keyword and reload apply, and refusal of NUL bytes.
 */
#include "lib/hyprctl.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "lib/os_error.hpp"
#include "temp_env.hpp"

namespace tarnvik {
namespace {

using test::sh_quote;

// A PATH holding only a temporary directory, where a fake hyprctl can live.
class HyprctlTest : public testing::Test {
protected:
    // With PATH holding only this directory, a lookup of hyprctl finds the fake written there or
    // nothing; the missing-program test writes none.
    void SetUp() override { path_.set(bin_.path().string()); }

    void fake_hyprctl(const std::string& body) { test::write_script(bin_ / "hyprctl", body); }

    // A fake that records its arguments as <a><b>... and answers `stdout_text`.
    void recording_hyprctl(const std::string& stdout_text) {
        // Each argument becomes one <...> group, so an empty argument shows as "<>" and stays
        // distinct from an absent one. The log is appended to with >>, which is why tests remove
        // it before each call.
        fake_hyprctl("for a in \"$@\"; do printf '<%s>' \"$a\" >> " + sh_quote(log()) + "; done\nprintf '%s' " +
                     sh_quote(stdout_text));
    }
    std::string log() const { return (bin_ / "args.log").string(); }
    // A call with zero arguments also leaves no log, so "<not run>" only proves the script never
    // started when the recorder was given arguments.
    std::string logged() const { return std::filesystem::exists(log()) ? test::read_file(log()) : "<not run>"; }

    test::TempDir bin_;
    test::ScopedEnv path_{"PATH"};
};

struct Expect {
    bool ok;
    std::string text;  // success value or error text
};

// ASSERT_EQ returns from this helper only, so a wrong ok flag skips the text check but the test
// goes on. The streamed text shows what came back.
void expect_result(const Result<std::string>& r, const Expect& e) {
    ASSERT_EQ(r.ok(), e.ok) << (r ? r.value() : r.error());
    EXPECT_EQ(r ? r.value() : r.error(), e.text);
}

TEST_F(HyprctlTest, MissingProgramFailsEveryRunnerCommand) {
    // Nothing is written to the fake directory here, so every runner fails to start hyprctl and
    // must report the same ENOENT text.
    const std::string expected = "Failed to execute hyprctl: " + os_error_text(ENOENT);
    const std::vector<std::function<Result<std::string>()>> calls = {
        [] { return hyprctl({"version"}); }, [] { return get_option("general:gaps_in"); },
        [] { return get_monitors(); },       [] { return apply_setting("general:gaps_in", "5"); },
        [] { return get_workspaces(); },     [] { return reload_hyprland(); },
    };
    for (const auto& call : calls) expect_result(call(), {false, expected});
}

TEST_F(HyprctlTest, ExitStatusPicksTheStream) {
    struct Case {
        const char* name;
        std::string body;
        Expect expect;
    };
    // The rule these cases pin down: exit 0 returns standard output as success, even when standard
    // error has text. Any other exit, including death by signal, is a failure carrying standard
    // error, or standard output when standard error is empty. Trailing line feeds are kept.
    // Invalid UTF-8 bytes become U+FFFD, so 'a\377b' arrives as a, EF BF BD, b.
    const Case cases[] = {
        {"exit 0 with standard error", "printf 'out'; printf 'warn' >&2; exit 0", {true, "out"}},
        {"exit 3, empty standard error", "printf 'out'; exit 3", {false, "out"}},
        {"exit 1, error on standard output",
         "printf 'HYPRLAND_INSTANCE_SIGNATURE not set! (is hyprland running?)\\n'; exit 1",
         {false, "HYPRLAND_INSTANCE_SIGNATURE not set! (is hyprland running?)\n"}},
        {"exit 4, both streams empty", "exit 4", {false, ""}},
        {"exit 1 with standard error",
         "printf 'x'; printf 'HYPRLAND_INSTANCE_SIGNATURE not set\\n' >&2; exit 1",
         {false, "HYPRLAND_INSTANCE_SIGNATURE not set\n"}},
        {"killed by a signal", "printf 'half' >&2; kill -KILL $$", {false, "half"}},
        {"trailing line feed kept", "printf '[{\"id\":1}]\\n\\n'", {true, "[{\"id\":1}]\n\n"}},
        {"invalid UTF-8 on stdout", "printf 'a\\377b\\300\\n'", {true, "a\357\277\275b\357\277\275\n"}},
        {"invalid UTF-8 on stderr", "printf '\\351t\\351' >&2; exit 2", {false, "\xEF\xBF\xBDt\xEF\xBF\xBD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_hyprctl(c.body);
        expect_result(hyprctl({"version"}), c.expect);
    }
}

TEST_F(HyprctlTest, ArgumentsArriveUnchanged) {
    recording_hyprctl("");
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"monitors", "-j"},
        {"keyword", "general:gaps_in", "5 10"},
        {"a b", "$HOME", "`id`", "; echo no", "'single'", "\"double\"", "*", "", "two\nlines", "back\\slash"},
    };
    for (const auto& args : lists) {
        std::filesystem::remove(log());
        std::string expected;
        for (const auto& a : args) expected += "<" + a + ">";
        auto r = hyprctl(args);
        ASSERT_TRUE(r) << r.error();
        // The empty list writes nothing, so a missing log stands for "".
        EXPECT_EQ(std::filesystem::exists(log()) ? test::read_file(log()) : "", expected);
    }
}

TEST_F(HyprctlTest, CommandsBuildTheirArgumentLists) {
    recording_hyprctl("ok\n");
    struct Case {
        std::function<Result<std::string>()> call;
        std::string argv;
    };
    // The query commands add -j. A keyword value with spaces, such as the rgba colour, stays a
    // single argument.
    const Case cases[] = {
        {[] { return get_option("decoration:rounding"); }, "<getoption><decoration:rounding><-j>"},
        {[] { return get_monitors(); }, "<monitors><-j>"},
        {[] { return get_workspaces(); }, "<workspaces><-j>"},
        {[] { return apply_setting("general:gaps_in", "5"); }, "<keyword><general:gaps_in><5>"},
        {[] { return apply_setting("general:col.active_border", "rgba(51, 204, 255, 1.0)"); },
         "<keyword><general:col.active_border><rgba(51, 204, 255, 1.0)>"},
        {[] { return reload_hyprland(); }, "<reload>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv);
        std::filesystem::remove(log());
        expect_result(c.call(), {true, "ok\n"});
        EXPECT_EQ(logged(), c.argv);
    }
}

// The page parses these answers itself, so they must arrive exactly as
// hyprctl wrote them (here multi-line JSON with UTF-8, with and without a
// final line feed).
TEST_F(HyprctlTest, JsonAnswersPassThroughByteForByte) {
    struct Case {
        const char* fixture;
        std::function<Result<std::string>()> call;
    };
    const Case cases[] = {
        {"monitors.json", [] { return get_monitors(); }},
        {"workspaces.json", [] { return get_workspaces(); }},
        {"getoption-gaps_in.json", [] { return get_option("general:gaps_in"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string file = std::string(TARNVIK_FIXTURES) + "/hyprctl/" + c.fixture;
        // exec cat makes the fake's standard output exactly the fixture's bytes, so any change by
        // the runner shows up as a mismatch.
        fake_hyprctl("exec /bin/cat " + sh_quote(file));
        expect_result(c.call(), {true, test::read_file(file)});
    }
}

// hyprctl exits with 0 after any answer of Hyprland; only "ok" is success for
// keyword and reload, while the other commands pass the answer on.
TEST_F(HyprctlTest, KeywordAndReloadNeedHyprlandsOk) {
    struct Case {
        std::string out;
        int code;
        std::string err;
        Expect keyword_and_reload;
        Expect plain;
    };
    // Worked from the cases below: "ok", "ok\n" and "ok\r\n" pass for keyword and reload.
    // "ok\n\n", " ok\n" and "okay" fail, and so does empty output with only a warning on standard
    // error. Each failure carries the output as its text. A non-zero exit fails every command
    // through the stream rule.
    const std::string parsers = "keyword can't work with non-legacy parsers. Use eval.\n";
    const std::string no_such_option = "config option <general:nope> does not exist.\n";
    // The real hyprctl's words when no compositor listens, on standard output.
    const std::string no_socket = "Couldn't connect to /run/user/1000/hypr/x/.socket.sock. (4)\n";
    const Case cases[] = {
        {"ok\n", 0, "", {true, "ok\n"}, {true, "ok\n"}},
        {"ok", 0, "", {true, "ok"}, {true, "ok"}},
        {"ok\r\n", 0, "", {true, "ok\r\n"}, {true, "ok\r\n"}},
        {"ok\n\n", 0, "", {false, "ok\n\n"}, {true, "ok\n\n"}},
        {" ok\n", 0, "", {false, " ok\n"}, {true, " ok\n"}},
        {"okay", 0, "", {false, "okay"}, {true, "okay"}},
        {"", 0, "warning", {false, ""}, {true, ""}},
        {no_such_option, 0, "", {false, no_such_option}, {true, no_such_option}},
        {parsers, 0, "", {false, parsers}, {true, parsers}},
        {"ok\n", 1, "socket gone\n", {false, "socket gone\n"}, {false, "socket gone\n"}},
        {no_socket, 4, "", {false, no_socket}, {false, no_socket}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.out) + " exit " + std::to_string(c.code));
        fake_hyprctl("printf '%s' " + sh_quote(c.out) + "; printf '%s' " + sh_quote(c.err) + " >&2; exit " +
                     std::to_string(c.code));
        expect_result(apply_setting("general:gaps_in", "5"), c.keyword_and_reload);
        expect_result(reload_hyprland(), c.keyword_and_reload);
        // Calling hyprctl directly with keyword arguments skips the "ok" check that apply_setting
        // applies.
        expect_result(hyprctl({"keyword", "general:gaps_in", "5"}), c.plain);
        expect_result(get_monitors(), c.plain);
    }
}

TEST_F(HyprctlTest, NulByteInAnArgumentStartsNothing) {
    recording_hyprctl("ok\n");
    // The length argument keeps the NUL byte; built from the literal alone, the string would end
    // at it.
    const std::string nul("5\0", 2);
    const std::string expected = "Failed to execute hyprctl: nul byte found in provided data";
    expect_result(hyprctl({"keyword", nul}), {false, expected});
    expect_result(apply_setting("general:gaps_in", nul), {false, expected});
    expect_result(get_option(nul), {false, expected});
    // The recorder was given arguments, so a missing log shows the refusal happened before any
    // process started.
    EXPECT_EQ(logged(), "<not run>");
}

}  // namespace
}  // namespace tarnvik
