// The build directory runs a script as the user and then as the superuser
// through pkexec, so no directory on its way may be another user's to change.
// Cases that need a directory of another user chown one, which only root can.
#include "installer/build_directory.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "temp_env.hpp"

namespace tarnvik {
namespace {

namespace fs = std::filesystem;

constexpr uid_t other_uid = 65534;  // nobody
constexpr gid_t other_gid = 65534;  // nogroup

void make_dir(const fs::path& p, mode_t mode) {
    fs::create_directories(p);
    // chmod after creating, so the mode is exactly what was asked rather than narrowed by the
    // umask; only the last component is changed.
    ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
}

// lchown changes a link itself, not its target, which the last case needs to make only the link
// another user's.
void give_away(const fs::path& p, uid_t uid, gid_t gid) { ASSERT_EQ(::lchown(p.c_str(), uid, gid), 0) << p; }

struct Case {
    const char* name;
    // Mode of the base directory itself; 01777 makes it writable by all but sticky, as /tmp is.
    mode_t base_mode;
    // Prepares base/.cache and below; gets the base.
    std::function<void(const fs::path&)> setup;
    // Where the refusal points (relative to the base) and why, or nothing.
    std::optional<std::pair<std::string, std::string>> refused;
    // Set when setup gives something to another uid or gid, which only root can do.
    bool needs_root = false;
};

TEST(PrivateDirs, RefusesEveryDirectoryOnTheWayThatOthersCanChange) {
    // Suffixes added to the refused path, e.g. <tmp>/base/.cache followed by owned.
    const std::string owned = " is owned by another user";
    const std::string writable = " is writable by other users";
    const Case cases[] = {
        {"nothing there yet", 0755, [](const fs::path&) {}, std::nullopt},
        {"base shared like /tmp", 01777, [](const fs::path&) {}, std::nullopt},
        {"both there and private", 0755,
         [](const fs::path& b) {
             make_dir(b / ".cache", 0700);
             make_dir(b / ".cache/tarnvik-build", 0700);
         },
         std::nullopt},
        {"build dir writable by all", 01777, [](const fs::path& b) { make_dir(b / ".cache/tarnvik-build", 0777); },
         std::pair{".cache/tarnvik-build", writable}},
        {"cache writable by all, sticky like /tmp", 01777, [](const fs::path& b) { make_dir(b / ".cache", 01777); },
         std::pair{".cache", writable}},
        {"cache writable by all, build dir private", 0755,
         [](const fs::path& b) {
             // The build dir comes first, then make_dir on the existing .cache only widens its
             // mode.
             make_dir(b / ".cache/tarnvik-build", 0700);
             make_dir(b / ".cache", 0777);
         },
         std::pair{".cache", writable}},
        {"build dir writable by another group", 0755,
         [](const fs::path& b) {
             make_dir(b / ".cache/tarnvik-build", 0775);
             // The user keeps ownership, but group other_gid with 0775 lets a group that is not
             // the user's own write.
             give_away(b / ".cache/tarnvik-build", ::geteuid(), other_gid);
         },
         std::pair{".cache/tarnvik-build", writable}, true},
        // root's group is root's own, like a user's private group.
        {"build dir writable by the user's own group", 0755,
         [](const fs::path& b) {
             make_dir(b / ".cache/tarnvik-build", 0775);
             give_away(b / ".cache/tarnvik-build", ::geteuid(), 0);
         },
         std::nullopt, true},
        {"cache of another user, made beforehand", 01777,
         [](const fs::path& b) {
             make_dir(b / ".cache", 0755);
             give_away(b / ".cache", other_uid, other_gid);
         },
         std::pair{".cache", owned}, true},
        {"build dir of another user", 0755,
         [](const fs::path& b) {
             make_dir(b / ".cache/tarnvik-build", 0755);
             give_away(b / ".cache/tarnvik-build", other_uid, other_gid);
         },
         std::pair{".cache/tarnvik-build", owned}, true},
        {"cache a link of the user's to a private directory", 0755,
         [](const fs::path& b) {
             make_dir(b / "elsewhere", 0700);
             // The link and its target both belong to the user, so following it is accepted.
             fs::create_directory_symlink(b / "elsewhere", b / ".cache");
         },
         std::nullopt},
        {"cache a link to another user's directory", 01777,
         [](const fs::path& b) {
             make_dir(b / "elsewhere", 0755);
             give_away(b / "elsewhere", other_uid, other_gid);
             fs::create_directory_symlink(b / "elsewhere", b / ".cache");
         },
         std::pair{".cache", owned}, true},
        {"cache a link of another user's to a private directory", 01777,
         [](const fs::path& b) {
             make_dir(b / "elsewhere", 0700);
             fs::create_directory_symlink(b / "elsewhere", b / ".cache");
             // Only the link changes owner; elsewhere stays the user's and private, yet the link
             // alone is refused.
             give_away(b / ".cache", other_uid, other_gid);
         },
         std::pair{".cache", " is a link owned by another user"}, true},
    };
    int skipped = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root-only cases are counted and passed over so the rest still run.
        if (c.needs_root && ::geteuid() != 0) {
            ++skipped;
            continue;
        }
        // A fresh temporary directory for each case, so no case sees another's leftovers.
        test::TempDir tmp;
        const fs::path base = tmp / "base";
        make_dir(base, c.base_mode);
        c.setup(base);

        const fs::path dir = base / ".cache/tarnvik-build";
        // Recorded first so a refusal can be checked to have made nothing: an existing dir stays,
        // a missing one stays missing.
        const bool there_before = fs::exists(dir);
        auto made = make_private_dirs(base, ".cache/tarnvik-build");
        if (c.refused) {
            ASSERT_FALSE(made.ok());
            EXPECT_EQ(made.error(), (base / c.refused->first).string() + c.refused->second);
            // Nothing was made inside what was refused.
            EXPECT_EQ(fs::exists(dir), there_before);
            continue;
        }
        ASSERT_TRUE(made.ok()) << made.error();
        // stat follows links, so in the link cases this checks the directory .cache points to.
        for (const fs::path& p : {base / ".cache", dir}) {
            struct stat st {};
            ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
            EXPECT_TRUE(S_ISDIR(st.st_mode)) << p;
            EXPECT_EQ(st.st_uid, ::geteuid()) << p;
            // Only the others-write bit is checked, because group write is allowed in the
            // own-group case.
            EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << p;
        }
    }
    // Reported as skipped after the other cases have run and passed, so the missing root cases are
    // not mistaken for passes.
    if (skipped) GTEST_SKIP() << skipped << " cases need root to give a directory to another user";
}

// A missing base (a HOME not made yet) is made with its parents, as before.
TEST(PrivateDirs, AMissingBaseIsMade) {
    test::TempDir tmp;
    // Three missing levels lie above .cache here.
    auto made = make_private_dirs(tmp / "no/such/home", ".cache/tarnvik-build");
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_TRUE(fs::is_directory(tmp / "no/such/home/.cache/tarnvik-build"));
}

}  // namespace
}  // namespace tarnvik
