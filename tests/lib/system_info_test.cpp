/*
 * Tests detect_system and its probes with fake programs. ProbeTest points PATH at a temporary
 * directory, and each fake appends "name args" to a log before running its body. The test can then
 * check the result, which probes ran and in what order. logged() returns and deletes the log, so
 * each table row starts empty. Separate tests check is_build_supported on exact names and the
 * compact JSON form of SystemInfo.
 */
#include "lib/system_info.hpp"

#include <gtest/gtest.h>

#include <set>

#include "temp_env.hpp"

namespace tarnvik {
namespace {

using test::sh_quote;

// PATH holds only a temporary directory of fakes; each fake records its name
// and arguments, one line per start, so the order of the probes shows.
class ProbeTest : public testing::Test {
protected:
    // PATH holds only the fake directory, so every program not faked is absent. path_ captured the
    // old PATH at construction and restores it.
    void SetUp() override { path_.set(bin_.path().string()); }

    void fake(const std::string& name, const std::string& body) {
        // The log path is single-quoted through sh_quote, so a temporary path with spaces still
        // works. printf '%s\n' writes one line per start.
        test::write_script(bin_ / name, "printf '%s\\n' \"" + name + " $*\" >> " + sh_quote(log()) + "\n" + body);
    }
    // `which` that finds exactly the given names.
    void fake_which(const std::set<std::string>& present) {
        std::string cases;
        // For {"apt", "dnf"} the body is: case "$1" in apt) exit 0 ;; dnf) exit 0 ;; esac, then
        // exit 1. An empty set therefore always exits 1.
        for (const auto& p : present) cases += p + ") exit 0 ;; ";
        fake("which", "case \"$1\" in " + cases + "esac\nexit 1");
    }
    std::string log() const { return (bin_ / "probes.log").string(); }
    std::string logged() {
        // No fake ran when the log is absent, so that case gives an empty text.
        std::string text = std::filesystem::exists(log()) ? test::read_file(log()) : "";
        std::filesystem::remove(log());
        return text;
    }
    SystemInfo detect(const std::string& os_release = "debian12") {
        return detect_system(std::string(TARNVIK_FIXTURES) + "/os-release/" + os_release);
    }

    test::TempDir bin_;
    test::ScopedEnv path_{"PATH"};
};

TEST_F(ProbeTest, PackageManagerIsTheFirstWhichFinds) {
    struct Case {
        std::set<std::string> present;
        std::string manager;
        std::string which_calls;
    };
    // Managers are probed in the order pacman, apt, dnf, zypper, stopping at the first found.
    // apt-get and yum are never asked about, so they give "unknown".
    const Case cases[] = {
        {{}, "unknown", "which pacman\nwhich apt\nwhich dnf\nwhich zypper\n"},
        {{"apt"}, "apt", "which pacman\nwhich apt\n"},
        {{"pacman", "apt"}, "pacman", "which pacman\n"},
        {{"dnf", "zypper"}, "dnf", "which pacman\nwhich apt\nwhich dnf\n"},
        {{"zypper"}, "zypper", "which pacman\nwhich apt\nwhich dnf\nwhich zypper\n"},
        {{"apt-get", "yum"}, "unknown", "which pacman\nwhich apt\nwhich dnf\nwhich zypper\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manager);
        fake_which(c.present);
        EXPECT_EQ(detect().package_manager, c.manager);
        EXPECT_EQ(logged(), c.which_calls);  // no Hyprland or hyprctl fakes: nothing else recorded
    }
}

// With no which at all, the manager is "unknown" and build support is false even on debian12.
TEST_F(ProbeTest, MissingWhichMeansUnknown) {
    SystemInfo info = detect();
    EXPECT_EQ(info.package_manager, "unknown");
    EXPECT_FALSE(info.build_supported);
}

TEST_F(ProbeTest, HyprlandProbe) {
    struct Case {
        const char* name;
        std::optional<std::string> upper;  // body of a fake `Hyprland`, none when absent
        std::optional<std::string> lower;  // body of a fake `hyprland`
        bool installed;
        std::string version;
        std::string calls;
    };
    // Only the first line is the version. The double space inside it is kept.
    const std::string two_lines = "printf 'Hyprland 0.45.2 built from branch  at commit abc\\nDate: x\\n'";
    // Hyprland is tried before hyprland, and a failing or killed Hyprland means not installed,
    // without trying hyprland. A zero exit with empty output gives "unknown", while an empty first
    // line gives "".
    const Case cases[] = {
        {"upper answers", two_lines, "printf 'lower'", true, "Hyprland 0.45.2 built from branch  at commit abc",
         "Hyprland --version\n"},
        {"only lower", std::nullopt, "printf 'v0.41.0\\r\\n'", true, "v0.41.0", "hyprland --version\n"},
        {"upper fails, lower not tried", "printf 'v1\\n'; exit 1", "printf 'v2'", false, "", "Hyprland --version\n"},
        {"upper killed", "kill -KILL $$", "printf 'v2'", false, "", "Hyprland --version\n"},
        {"neither", std::nullopt, std::nullopt, false, "", ""},
        {"empty answer", "exit 0", std::nullopt, true, "unknown", "Hyprland --version\n"},
        {"answer starts with a line feed", "printf '\\nsecond'", std::nullopt, true, "", "Hyprland --version\n"},
        {"version on stderr only", "printf 'v3\\n' >&2", std::nullopt, true, "unknown", "Hyprland --version\n"},
        {"last line keeps its CR", "printf 'v4\\r'", std::nullopt, true, "v4\r", "Hyprland --version\n"},
        {"invalid UTF-8", "printf 'v\\377\\n'", std::nullopt, true, "v\xEF\xBF\xBD", "Hyprland --version\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes both fakes so one row's programs don't reach the next.
        std::filesystem::remove(bin_ / "Hyprland");
        std::filesystem::remove(bin_ / "hyprland");
        if (c.upper) fake("Hyprland", *c.upper);
        if (c.lower) fake("hyprland", *c.lower);
        SystemInfo info = detect();
        EXPECT_EQ(info.hyprland_installed, c.installed);
        EXPECT_EQ(info.hyprland_version, c.version);
        EXPECT_EQ(logged(), c.calls);
    }
}

TEST_F(ProbeTest, ChecksAnswerFromTheirProbe) {
    struct Case {
        std::string program;
        std::optional<std::string> body;
        bool answer;
    };
    // Only exit status 0 answers true. A missing program answers false and logs nothing.
    const Case cases[] = {
        {"hyprctl", "[ \"$*\" = version ] && exit 0; exit 5", true},
        {"hyprctl", "printf 'HYPRLAND_INSTANCE_SIGNATURE not set\\n' >&2; exit 1", false},
        {"hyprctl", "kill -TERM $$", false},
        {"hyprctl", std::nullopt, false},
        {"apt-cache", "[ \"$*\" = 'show hyprland' ] && exit 0; exit 100", true},
        {"apt-cache", "printf 'E: No packages found\\n' >&2; exit 100", false},
        {"apt-cache", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.body.value_or("missing"));
        std::filesystem::remove(bin_ / c.program);
        if (c.body) fake(c.program, *c.body);
        const bool running = c.program == "hyprctl";
        EXPECT_EQ(running ? check_hyprland_running() : check_hyprland_in_repos(), c.answer);
        const std::string call = c.program + (running ? " version\n" : " show hyprland\n");
        EXPECT_EQ(logged(), c.body ? call : "");
    }
}

TEST_F(ProbeTest, WholeRecordInProbeOrder) {
    fake_which({"apt", "dnf"});
    fake("Hyprland", "printf 'Hyprland 0.50.1\\n'");
    fake("hyprctl", "exit 0");
    fake("apt-cache", "exit 0");
    SystemInfo info = detect("ubuntu24");
    // Probing stops at apt, so dnf is never asked. The log shows no apt-cache call.
    EXPECT_EQ(logged(), "which pacman\nwhich apt\nHyprland --version\nhyprctl version\n");
    // The keys come out in this fixed, non-alphabetical order, with no spaces.
    EXPECT_EQ(to_json(info).dump(),
              "{\"distro_id\":\"ubuntu\",\"distro_name\":\"Ubuntu\",\"distro_version\":\"24.04\","
              "\"hyprland_installed\":true,\"hyprland_version\":\"Hyprland 0.50.1\",\"hyprland_running\":true,"
              "\"package_manager\":\"apt\",\"build_supported\":true}");
}

TEST_F(ProbeTest, BuildSupportNeedsAptAndAKnownDistribution) {
    fake_which({"apt"});
    // apt with debian, ubuntu, pop or linuxmint is supported.
    for (const char* file : {"debian12", "ubuntu24", "popos22", "linuxmint22"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(detect(file).build_supported);
    }
    // not-utf8 yields the id "unknown", so it is unsupported.
    for (const char* file : {"fedora30", "arch", "not-utf8"}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(detect(file).build_supported);
    }
    fake_which({"dnf"});
    // The manager counts as well: dnf on ubuntu is unsupported.
    EXPECT_FALSE(detect("ubuntu24").build_supported);
}

TEST(BuildSupported, ExactNamesOnly) {
    struct Case {
        const char* manager;
        const char* distro;
        bool supported;
    };
    // Comparison is exact and case-sensitive. Values such as "'ubuntu'" and "ubuntu\r", which the
    // os-release parser can yield, are refused.
    const Case cases[] = {
        {"apt", "ubuntu", true},  {"apt", "debian", true},    {"apt", "pop", true},        {"apt", "linuxmint", true},
        {"apt", "Ubuntu", false}, {"apt", "'ubuntu'", false}, {"apt", "ubuntu\r", false},  {"apt", "unknown", false},
        {"apt", "kali", false},   {"dnf", "ubuntu", false},   {"pacman", "ubuntu", false}, {"unknown", "debian", false},
        {"APT", "debian", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.manager) + "/" + c.distro);
        EXPECT_EQ(is_build_supported(c.manager, c.distro), c.supported);
    }
}

TEST(SystemInfoJson, CompactWithKeysInOrderAndStandardEscapes) {
    SystemInfo info;
    info.distro_name = "Say \"hi\" \\ \x01 \xC3\xB6/";
    info.hyprland_version = "v\tx";
    EXPECT_EQ(to_json(info).dump(),
              "{\"distro_id\":\"unknown\",\"distro_name\":\"Say \\\"hi\\\" \\\\ \\u0001 \xC3\xB6/\","
              "\"distro_version\":\"\",\"hyprland_installed\":false,\"hyprland_version\":\"v\\tx\","
              "\"hyprland_running\":false,\"package_manager\":\"unknown\",\"build_supported\":false}");
}

}  // namespace
}  // namespace tarnvik
