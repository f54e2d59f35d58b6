#include "lib/config_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <optional>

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
    }
}

}  // namespace
}  // namespace tarnvik
