#include "lib/config_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

#include "lib/os_error.hpp"
#include "lib/process.hpp"
#include "temp_env.hpp"

namespace tarnvik {
namespace {

namespace fs = std::filesystem;
using test::permission_bits;
using test::read_file;
using test::write_file;

const std::string kNotRegular =
    "Failed to create backup: the source path is neither a regular file nor a symlink to a regular file";

TEST(ConfigPath, FollowsHome) {
    struct Case {
        const char* name;
        std::optional<std::string> home;
        std::string path;
    };
    const Case cases[] = {
        {"unset", std::nullopt, "/home/.config/hypr/hyprland.conf"},
        {"not UTF-8", std::string("/home/caf\xE9"), "/home/.config/hypr/hyprland.conf"},
        {"empty", std::string(), ".config/hypr/hyprland.conf"},
        {"plain", std::string("/home/ada"), "/home/ada/.config/hypr/hyprland.conf"},
        {"trailing separator", std::string("/home/ada/"), "/home/ada/.config/hypr/hyprland.conf"},
        {"UTF-8", std::string("/home/\xC3\xA5sa"), "/home/\xC3\xA5sa/.config/hypr/hyprland.conf"},
        {"root", std::string("/"), "/.config/hypr/hyprland.conf"},
    };
    test::ScopedEnv home("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.home)
            home.set(*c.home);
        else
            home.unset();
        EXPECT_EQ(get_config_path().string(), c.path);
        EXPECT_EQ(get_backup_path(get_config_path()).string(), c.path + ".backup");
    }
}

// A temporary HOME; `hypr` is where the file lives.
class ConfigFileTest : public testing::Test {
protected:
    void SetUp() override {
        home_env_.set(home_.path().string());
        old_umask_ = ::umask(022);
    }
    void TearDown() override { ::umask(old_umask_); }

    fs::path hypr() const { return home_ / ".config/hypr"; }
    fs::path conf() const { return hypr() / "hyprland.conf"; }
    fs::path backup() const { return hypr() / "hyprland.conf.backup"; }
    void make_dir() { fs::create_directories(hypr()); }
    // The copies kept of texts the program did not write, oldest name first.
    std::vector<std::string> kept_texts() const {
        std::vector<fs::path> names;
        for (const auto& e : fs::directory_iterator(hypr()))
            if (e.path().filename().string().rfind("hyprland.conf.backup-", 0) == 0) names.push_back(e.path());
        std::sort(names.begin(), names.end());
        std::vector<std::string> texts;
        for (const auto& n : names) texts.push_back(read_file(n));
        return texts;
    }

    test::TempDir home_;
    test::ScopedEnv home_env_{"HOME"};
    mode_t old_umask_ = 0;
};

TEST_F(ConfigFileTest, ReadAndExportGiveTheSameAnswer) {
    // Each setup gets the .config/hypr directory, which it may create.
    using Setup = std::function<void(const fs::path&)>;
    auto file_with = [](std::string text) -> Setup {
        return [text](const fs::path& dir) {
            fs::create_directories(dir);
            write_file(dir / "hyprland.conf", text);
        };
    };
    struct Case {
        const char* name;
        Setup setup;
        bool ok;
        std::string text;
    };
    const std::string nested = "general {\n    gaps_in = 5\n}\n# \xC3\xA9t\xC3\xA9\r\n";
    const Case cases[] = {
        {"no directory", [](const fs::path&) {}, false, "Failed to read config: " + os_error_text(ENOENT)},
        {"no file", [](const fs::path& dir) { fs::create_directories(dir); }, false,
         "Failed to read config: " + os_error_text(ENOENT)},
        {"a directory", [](const fs::path& dir) { fs::create_directories(dir / "hyprland.conf"); }, false,
         "Failed to read config: " + os_error_text(EISDIR)},
        {"not UTF-8", file_with("gaps_in = 5\n# caf\xE9\n"), false,
         "Failed to read config: stream did not contain valid UTF-8"},
        {"empty", file_with(""), true, ""},
        {"text kept byte for byte", file_with(nested), true, nested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home_ / ".config");
        c.setup(hypr());
        for (const auto& r : {read_config(), export_config()}) {
            ASSERT_EQ(r.ok(), c.ok) << (r ? r.value() : r.error());
            EXPECT_EQ(r ? r.value() : r.error(), c.text);
        }
    }
}

TEST_F(ConfigFileTest, NoDirectoryFailsAndCreatesNothing) {
    auto r = write_config("gaps_in = 5\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to write config: " + os_error_text(ENOENT));
    EXPECT_FALSE(fs::exists(home_ / ".config"));
}

TEST_F(ConfigFileTest, NewFileGetsNoBackupAndOldBackupStays) {
    make_dir();
    write_file(backup(), "from an earlier save\n");
    ASSERT_TRUE(write_config("first\n").ok());
    EXPECT_EQ(read_file(conf()), "first\n");
    EXPECT_EQ(permission_bits(conf()), 0644u);  // 0666 less the umask
    EXPECT_EQ(read_file(backup()), "from an earlier save\n");
}

TEST_F(ConfigFileTest, EachSaveBacksUpTheTextBeforeIt) {
    make_dir();
    write_file(conf(), "original\n");
    ASSERT_TRUE(write_config("first save\n").ok());
    EXPECT_EQ(read_file(conf()), "first save\n");
    EXPECT_EQ(read_file(backup()), "original\n");

    const std::string second("second\0save", 11);
    ASSERT_TRUE(write_config(second).ok());
    EXPECT_EQ(read_file(conf()), second);
    EXPECT_EQ(read_file(backup()), "first save\n");

    ASSERT_TRUE(write_config("").ok());
    EXPECT_EQ(read_file(conf()), "");
    EXPECT_EQ(read_file(backup()), second);
}

TEST_F(ConfigFileTest, PermissionBitsAreKeptAndGivenToTheBackup) {
    make_dir();
    write_file(conf(), "secret\n");
    ::chmod(conf().c_str(), 0600);
    write_file(backup(), "older\n");
    ::chmod(backup().c_str(), 0664);
    ASSERT_TRUE(write_config("new\n").ok());
    EXPECT_EQ(permission_bits(conf()), 0600u);
    EXPECT_EQ(permission_bits(backup()), 0600u);
    EXPECT_EQ(read_file(backup()), "secret\n");
}

TEST_F(ConfigFileTest, DirectoryAtTheConfigPathIsRefused) {
    fs::create_directories(conf());
    auto r = write_config("x\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kNotRegular);
    EXPECT_TRUE(fs::is_directory(conf()));
    EXPECT_TRUE(fs::is_empty(conf()));
    EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(ConfigFileTest, FailedBackupLeavesTheFileAlone) {
    make_dir();
    write_file(conf(), "keep me\n");
    fs::create_directory(backup());
    auto r = write_config("new\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to create backup: " + os_error_text(EISDIR));
    EXPECT_EQ(read_file(conf()), "keep me\n");
    // The save did not go ahead, so it keeps no copy either.
    EXPECT_EQ(kept_texts(), std::vector<std::string>{});
}

TEST_F(ConfigFileTest, LinkedConfigIsRewrittenThroughTheLink) {
    make_dir();
    const fs::path dotfiles = home_ / "dotfiles.conf";
    write_file(dotfiles, "linked\n");
    ::chmod(dotfiles.c_str(), 0640);
    fs::create_symlink(dotfiles, conf());
    ASSERT_TRUE(write_config("through the link\n").ok());
    EXPECT_TRUE(fs::is_symlink(conf()));
    EXPECT_EQ(fs::read_symlink(conf()), dotfiles);
    EXPECT_EQ(read_file(dotfiles), "through the link\n");
    EXPECT_EQ(permission_bits(dotfiles), 0640u);
    EXPECT_FALSE(fs::is_symlink(backup()));
    EXPECT_EQ(read_file(backup()), "linked\n");
    EXPECT_EQ(permission_bits(backup()), 0640u);
    // The text the link led to is kept beside the link.
    EXPECT_EQ(kept_texts(), std::vector<std::string>{"linked\n"});
}

TEST_F(ConfigFileTest, DanglingLinkMeansNoBackup) {
    make_dir();
    const fs::path target = home_ / "not-yet.conf";
    fs::create_symlink(target, conf());
    ASSERT_TRUE(write_config("created\n").ok());
    EXPECT_TRUE(fs::is_symlink(conf()));
    EXPECT_EQ(read_file(target), "created\n");
    EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(ConfigFileTest, LinkedBackupIsFollowed) {
    make_dir();
    const fs::path elsewhere = home_ / "backup-elsewhere";
    write_file(elsewhere, "stale\n");
    fs::create_symlink(elsewhere, backup());
    write_file(conf(), "old\n");
    ASSERT_TRUE(write_config("new\n").ok());
    EXPECT_TRUE(fs::is_symlink(backup()));
    EXPECT_EQ(read_file(elsewhere), "old\n");
    EXPECT_EQ(read_file(conf()), "new\n");
}

// Emptying a backup that is the file itself would destroy the old text
// before it was copied anywhere.
TEST_F(ConfigFileTest, BackupThatIsTheFileItselfIsRefused) {
    make_dir();
    write_file(conf(), "only copy\n");
    fs::create_symlink(conf(), backup());
    auto r = write_config("new\n");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Failed to create backup: the backup path is the configuration file itself");
    EXPECT_EQ(read_file(conf()), "only copy\n");
}

// Saves, Apply Alls and theme installs all replace the whole file; the one
// backup then soon holds only the program's own texts. Whatever the user
// wrote must still be beside the file, byte for byte, and only once.
TEST_F(ConfigFileTest, TheUsersLastTextOutlivesAnyRunOfSaves) {
    struct Step {
        bool by_user;  // the user's editor writes the file; otherwise the program saves
        std::string text;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> kept;
    };
    const std::string hand = "# mine\ngeneral {\n    gaps_in = 5\n}\nbind = SUPER, Q, killactive\n\xff\r\n";
    const std::string applied =
        "# mine\ngeneral {\n    gaps_in = 5\n}\n\n# Keybinds\nbind = SUPER, Return, exec, kitty";
    const Case cases[] = {
        {"two saves over a hand-written file",
         {{true, hand}, {false, "generated 1\n"}, {false, "generated 2\n"}},
         {hand}},
        {"Apply All twice", {{true, hand}, {false, applied}, {false, applied + "\n# Keybinds\n"}}, {hand}},
        {"no file to begin with", {{false, "generated 1\n"}, {false, "generated 2\n"}}, {}},
        {"edits between saves",
         {{true, hand}, {false, "generated 1\n"}, {true, "edited\n"}, {false, "generated 2\n"}, {false, "theme\n"}},
         {hand, "edited\n"}},
        {"the user puts the program's text back",
         {{true, hand}, {false, "generated\n"}, {true, "generated\n"}, {false, "theme\n"}},
         {hand}},
        {"the same text saved twice", {{true, hand}, {false, hand}, {false, hand}}, {hand}},
        {"an emptied file", {{true, ""}, {false, "generated\n"}}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home_ / ".config");
        make_dir();
        std::optional<std::string> before_last_save;
        for (const Step& step : c.steps) {
            if (step.by_user) {
                write_file(conf(), step.text);
                continue;
            }
            before_last_save = fs::exists(conf()) ? std::optional(read_file(conf())) : std::nullopt;
            ASSERT_TRUE(write_config(step.text).ok());
            EXPECT_EQ(read_file(conf()), step.text);
        }
        EXPECT_EQ(kept_texts(), c.kept);
        // The one backup is as it always was: the text before the last save.
        if (before_last_save)
            EXPECT_EQ(read_file(backup()), *before_last_save);
        else
            EXPECT_FALSE(fs::exists(backup()));
    }
}

// What the program wrote in an earlier run is still its own: the next run
// makes no copy of it.
TEST_F(ConfigFileTest, TextWrittenInAnEarlierRunIsKnownAsTheProgramsOwn) {
    make_dir();
    write_file(conf(), "by hand\n");
    ::chmod(conf().c_str(), 0600);
    auto earlier = process::run(TARNVIK_WRITE_CONFIG_LIMITED, {std::to_string(1 << 20), "100"});
    ASSERT_TRUE(earlier && earlier.value().status.success()) << (earlier ? earlier.value().out : earlier.error());
    ASSERT_EQ(kept_texts(), std::vector<std::string>{"by hand\n"});

    ASSERT_TRUE(write_config("generated\n").ok());
    EXPECT_EQ(kept_texts(), std::vector<std::string>{"by hand\n"});
    EXPECT_EQ(read_file(backup()), std::string(100, 'n'));
    // The copy is the user's text as it was, with the file's permission bits.
    for (const auto& e : fs::directory_iterator(hypr()))
        if (e.path().filename().string().rfind("hyprland.conf.backup-", 0) == 0)
            EXPECT_EQ(permission_bits(e.path()), 0600u) << e.path();
}

// A copy that cannot be made refuses the save before anything is touched.
TEST_F(ConfigFileTest, ACopyThatCannotBeMadeRefusesTheSave) {
    make_dir();
    const std::string by_hand(8000, 'h');
    write_file(conf(), by_hand);
    write_file(backup(), "older\n");
    // Under a 4 KiB file-size limit the copy's write fails with EFBIG.
    auto ran = process::run(TARNVIK_WRITE_CONFIG_LIMITED, {"4096", "10"});
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(ran.value().status.exit_code(), 1) << ran.value().err;
    EXPECT_EQ(ran.value().out, "Failed to keep a copy of the configuration: " + os_error_text(EFBIG));
    EXPECT_EQ(read_file(conf()), by_hand);
    EXPECT_EQ(read_file(backup()), "older\n");
    EXPECT_EQ(kept_texts(), std::vector<std::string>{});
}

// A read-only file as its owner sees it: the saves run in a helper that is
// no longer root, so the bits really stop them. A save that cannot go ahead
// leaves no copy behind and changes no backup, and once the file may be
// written again the next save goes ahead, whatever the backup's bits.
TEST_F(ConfigFileTest, ReadOnlyFileStopsOnlyTheSavesWhileItIsReadOnly) {
    make_dir();
    write_file(conf(), "by hand\n");
    write_file(backup(), "older\n");
    // The tree belongs to the user the helper becomes.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(home_.path().c_str(), 65534, 65534), 0);
        for (const auto& e : fs::recursive_directory_iterator(home_.path()))
            ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0) << e.path();
    }
    auto save = [](const std::string& text) {
        auto ran = process::run(TARNVIK_WRITE_CONFIG_UNPRIVILEGED, {text});
        if (!ran) return "cannot run the helper: " + ran.error();
        if (!ran.value().status.exited()) return "the helper did not exit: " + ran.value().err;
        return ran.value().status.exit_code() == 0 ? std::string("saved") : ran.value().out + ran.value().err;
    };
    const std::string refused = "Failed to write config: " + os_error_text(EACCES);

    ::chmod(conf().c_str(), 0444);
    for (const char* attempt : {"first save", "second save"}) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(save(attempt), refused);
        EXPECT_EQ(read_file(conf()), "by hand\n");
        EXPECT_EQ(read_file(backup()), "older\n");
        EXPECT_EQ(kept_texts(), std::vector<std::string>{});
    }

    ::chmod(conf().c_str(), 0644);
    ::chmod(backup().c_str(), 0444);  // as an earlier save of a read-only file left it
    EXPECT_EQ(save("third save"), "saved");
    EXPECT_EQ(read_file(conf()), "third save");
    EXPECT_EQ(read_file(backup()), "by hand\n");
    EXPECT_EQ(permission_bits(backup()), 0644u);
    EXPECT_EQ(kept_texts(), std::vector<std::string>{"by hand\n"});

    ::chmod(backup().c_str(), 0444);
    EXPECT_EQ(save("fourth save"), "saved");
    EXPECT_EQ(read_file(backup()), "third save");

    // In a folder the user may not write in, nothing can go beside the
    // backup; the program's own text needs no copy, and the backup, which
    // the user may write, is rewritten in place.
    ::chmod(hypr().c_str(), 0555);
    EXPECT_EQ(save("fifth save"), "saved");
    EXPECT_EQ(read_file(conf()), "fifth save");
    EXPECT_EQ(read_file(backup()), "fourth save");
    EXPECT_EQ(save("sixth save"), "saved");
    EXPECT_EQ(read_file(backup()), "fifth save");
    EXPECT_EQ(kept_texts(), std::vector<std::string>{"by hand\n"});
}

// The rewrite runs in a helper under RLIMIT_FSIZE (SIGXFSZ ignored), so the
// write really fails part-way with EFBIG, as on a full disk.
TEST_F(ConfigFileTest, WriteThatFailsPartWayPutsTheOldTextBack) {
    make_dir();
    std::string old_text;
    for (int i = 0; i < 40; ++i) old_text += "decoration:rounding = " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        long limit;
        std::size_t new_size;
        bool ok;
    };
    const Case cases[] = {
        {"fits under the limit", 1 << 20, 70000, true},
        {"fails part-way", 4096, 70000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(conf(), old_text);
        fs::remove(backup());
        auto ran = process::run(TARNVIK_WRITE_CONFIG_LIMITED, {std::to_string(c.limit), std::to_string(c.new_size)});
        ASSERT_TRUE(ran) << ran.error();
        const process::Captured& out = ran.value();
        ASSERT_TRUE(out.status.exited()) << out.err;
        if (c.ok) {
            EXPECT_EQ(out.status.exit_code(), 0) << out.out << out.err;
            EXPECT_EQ(read_file(conf()), std::string(c.new_size, 'n'));
        } else {
            EXPECT_EQ(out.status.exit_code(), 1) << out.err;
            EXPECT_EQ(out.out, "Failed to write config: " + os_error_text(EFBIG));
            EXPECT_EQ(read_file(conf()), old_text);
        }
        EXPECT_EQ(read_file(backup()), old_text);
        // Only the save that went through keeps the user's text.
        EXPECT_EQ(kept_texts(), std::vector<std::string>{old_text});
    }
}

}  // namespace
}  // namespace tarnvik
