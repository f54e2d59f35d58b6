// The work directory and the unpacking of verified release archives.
#include <unistd.h>

#include "test_support.hpp"
#include "update/extract.hpp"
#include "update/workdir.hpp"

namespace {

using namespace update_test;
using Archive = UpdateFixture;

TEST_F(Archive, DamagedArchivesFailToExtractAndReplaceNothing) {
    const std::string good = make_tar_gz({{"tarnvik", Member::File, std::string(200000, 'n')}});
    // The file is 200000 repeated bytes, so it compresses well, but the size check makes sure
    // offsets 40 to 59 still lie inside the compressed archive that gets damaged below.
    ASSERT_GT(good.size(), 100u);
    std::string corrupt = good;
    // XOR with 0x5a changes every one of the twenty bytes, so the deflate data is damaged while
    // the archive keeps its length.
    for (std::size_t i = 40; i < 60; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    struct Case {
        const char* name;
        std::string archive;
    };
    const std::vector<Case> cases = {
        {"bytes changed inside the deflate stream", corrupt},
        {"cut off half way", good.substr(0, good.size() / 2)},
        {"not an archive at all", std::string(4096, 'z')},
    };
    for (const auto& c : cases) {
        // Each case publishes a signature over its own bytes, so the signature check passes and
        // the run fails only when it unpacks.
        SCOPED_TRACE(c.name);
        // Signed as it is, so that only the unpacking can refuse it.
        publish(c.archive);
        Run run = run_update();
        EXPECT_FALSE(run.result.ok());
        // rfind with position 0 returns 0 only when the error starts with the prefix, so the
        // library's own detail after it can vary.
        EXPECT_EQ(run.result.error().rfind("Failed to extract tarball: ", 0), 0u) << run.result.error();
        // The extract announcement is the last console line, so nothing after unpacking began was
        // reported as done.
        EXPECT_EQ(run.console.back(), line("0;34", "[*]", "Extracting update..."));
        // The target keeps the old executable because a failed unpack never reaches the install
        // step.
        EXPECT_EQ(read_file(target_), kOldExecutable);
        // The failed run leaves the downloaded archive behind.
        EXPECT_EQ(read_file(work_dir() / "update.tar.gz"), c.archive);
    }
}

// Unpacking succeeds here, but a binary only under bin/ does not count: it must sit at the
// archive's top level. All members stay where they were unpacked, next to the downloaded archive,
// and no staged file is made.
TEST_F(Archive, WithoutTopLevelTarnvikTheMembersStayInTheWorkDirectory) {
    publish(make_tar_gz(
        {{"bin", Member::Dir, ""}, {"bin/tarnvik", Member::File, kNewExecutable}, {"README", Member::File, "notes"}}));
    Run run = run_update();
    EXPECT_FALSE(run.result.ok());
    EXPECT_EQ(run.result.error(), "Binary not found in update archive");
    EXPECT_EQ(tree(work_dir()), (std::vector<std::string>{"README", "bin", "bin/tarnvik", "update.tar.gz"}));
    EXPECT_EQ(read_file(work_dir() / "bin/tarnvik"), kNewExecutable);
    EXPECT_EQ(read_file(target_), kOldExecutable);
    EXPECT_FALSE(fs::exists(staged()));
}

// Each case also carries a valid top-level tarnvik, so the run could only fail because of the
// member that points outside. The victim file outside must keep its contents, and no "escape" file
// may appear in the temporary or base directory.
TEST_F(Archive, MembersThatLeadOutOfTheWorkDirectoryWriteNothingOutside) {
    const fs::path outside = base_.path() / "outside";
    const fs::path victim = outside / "victim";
    struct Case {
        const char* name;
        std::vector<Member> members;
    };
    // Every name or link target below is absolute or has a ".." component, the forms that
    // NamesAndLinkTargets refuses. The chained case shows this holds even when a link would only
    // climb through another link.
    const std::vector<Case> cases = {
        {"dot-dot", {{"../escape", Member::File, "x"}}},
        {"dot-dot in the middle", {{"sub/../../escape", Member::File, "x"}}},
        {"absolute", {{(outside / "abs").string(), Member::File, "x"}}},
        {"through a link to an absolute place",
         {{"link", Member::Symlink, outside.string()}, {"link/through", Member::File, "x"}}},
        {"link that climbs", {{"up", Member::Symlink, "../.."}}},
        {"chained links",
         {{"b", Member::Symlink, "."}, {"a", Member::Symlink, "b/.."}, {"a/escape", Member::File, "x"}}},
        {"hard link to an absolute file", {{"hard", Member::Hardlink, victim.string()}}},
        {"hard link that climbs", {{"hard", Member::Hardlink, "../../outside/victim"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh outside directory and victim, with no work directory and
        // the old executable, so one case's leftovers cannot affect the next.
        fs::remove_all(outside);
        write_file(victim, "keep me");
        fs::remove_all(work_dir());
        write_file(target_, kOldExecutable);
        std::vector<Member> members = c.members;
        // A good top-level binary sits beside the bad member, so the failure shows that one bad
        // member refuses the whole archive rather than being skipped.
        members.push_back({"tarnvik", Member::File, kNewExecutable});
        publish(make_tar_gz(members));

        Run run = run_update();
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error().rfind("Failed to extract tarball: ", 0), 0u) << run.result.error();
        // The outside directory lists only the victim, so no file or link was created there.
        EXPECT_EQ(tree(outside), std::vector<std::string>{"victim"});
        EXPECT_EQ(read_file(victim), "keep me");
        EXPECT_FALSE(fs::exists(tmp_dir_ / "escape"));
        EXPECT_FALSE(fs::exists(base_.path() / "escape"));
        EXPECT_EQ(read_file(target_), kOldExecutable);
    }
}

// The "./" prefixes, the relative symlink to its sibling and the hard link to "./tarnvik" all
// resolve inside the work directory, so unpacking accepts them and the install goes on.
TEST_F(Archive, OrdinaryTreesWithInnerLinksInstall) {
    publish(make_tar_gz({{"./", Member::Dir, ""},
                         {"./tarnvik", Member::File, kNewExecutable},
                         {"./share/doc", Member::Dir, ""},
                         {"./share/doc/README", Member::File, "notes"},
                         {"./share/doc/LATEST", Member::Symlink, "README"},
                         {"./share/tarnvik-copy", Member::Hardlink, "./tarnvik"}}));
    Run run = run_update();
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    EXPECT_EQ(read_file(target_), kNewExecutable);
}

// Whatever is already at the work directory path (a filled directory, a plain file or a symlink to
// a directory) must be replaced by a new real directory, without following the link into the
// outside directory.
TEST_F(Archive, LeftoverWorkDirectoryIsReplaced) {
    const fs::path outside = base_.path() / "outside";
    struct Case {
        const char* name;
        // A plain function pointer, which the capture-free lambdas below convert to.
        void (*make)(const fs::path& work, const fs::path& outside);
    };
    const std::vector<Case> cases = {
        {"a directory with old contents",
         [](const fs::path& work, const fs::path&) {
             write_file(work / "update.tar.gz", "old archive");
             write_file(work / "deep/er/stale", "old");
         }},
        {"a plain file", [](const fs::path& work, const fs::path&) { write_file(work, "not a directory"); }},
        {"a link to another directory",
         [](const fs::path& work, const fs::path& out) {
             fs::create_directories(work.parent_path());
             // After this the work directory path is a symlink to the outside directory, so any
             // delete that followed it would remove "precious".
             fs::create_directory_symlink(out, work);
         }},
    };
    const std::string archive = make_tar_gz({{"README", Member::File, "notes"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_dir());
        fs::remove_all(outside);
        write_file(outside / "precious", "keep me");
        c.make(work_dir(), outside);
        publish(archive);

        // The archive holds no "tarnvik", so the run stops with the work
        // directory as this run made it.
        Run run = run_update();
        EXPECT_FALSE(run.result.ok());
        EXPECT_EQ(run.result.error(), "Binary not found in update archive");
        // symlink_status does not follow links, so this passes only if the path is now a real
        // directory and no longer the leftover link.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(work_dir())));
        // The stale files and the old archive are gone; only this run's archive and its single
        // member are there.
        EXPECT_EQ(tree(work_dir()), (std::vector<std::string>{"README", "update.tar.gz"}));
        EXPECT_EQ(read_file(work_dir() / "update.tar.gz"), archive);
        EXPECT_EQ(tree(outside), std::vector<std::string>{"precious"});
    }
}

// TMPDIR names a directory whose parents do not exist yet. The work directory is created under it
// with all parents, and the fixture's usual work directory is never made.
TEST_F(Archive, MissingTemporaryDirectoryIsCreated) {
    publish(make_tar_gz({{"README", Member::File, "notes"}}));
    fs::path nested = base_.path() / "not" / "yet";
    ScopedEnv tmpdir("TMPDIR", nested.string());
    Run run = run_update();
    EXPECT_EQ(run.result.error(), "Binary not found in update archive");
    EXPECT_TRUE(fs::exists(nested / "tarnvik_update" / "README"));
    EXPECT_FALSE(fs::exists(work_dir()));
}

// work_directory appends "tarnvik_update" to TMPDIR. When TMPDIR is unset it uses /tmp, an empty
// value counts as ".", and relative values are joined to the current directory.
TEST(UpdateWorkDir, TemporaryDirectoryComesFromTmpdir) {
    const fs::path cwd = fs::current_path();
    struct Case {
        std::optional<std::string> tmpdir;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "/tmp/tarnvik_update"},
        {"/var/spool/x", "/var/spool/x/tarnvik_update"},
        {"", cwd / "." / "tarnvik_update"},
        {"rel/dir", cwd / "rel/dir" / "tarnvik_update"},
        // Made absolute, so it can never read as an option of cp.
        {"-rf", cwd / "-rf" / "tarnvik_update"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpdir.value_or("<unset>"));
        ScopedEnv tmpdir("TMPDIR", c.tmpdir);
        EXPECT_EQ(tarnvik::update::work_directory(), c.expected);
    }
}

// Changing into a new temporary directory makes the empty TMPDIR resolve there. The inner block
// restores TMPDIR before the old working directory is restored and the result is checked by
// absolute path.
TEST(UpdateWorkDir, EmptyTmpdirMeansTheCurrentDirectory) {
    TempDir dir;
    const fs::path cwd = fs::current_path();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    {
        ScopedEnv tmpdir("TMPDIR", std::string());
        fs::path work = tarnvik::update::work_directory();
        EXPECT_TRUE(tarnvik::update::prepare_work_directory(work).ok());
    }
    // ASSERT stops the test if it cannot return, so later tests do not run from the temporary
    // directory.
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_TRUE(fs::is_directory(dir.path() / "tarnvik_update"));
}

// Both functions agree on every case: a path passes only if it is non-empty, relative and has no
// component that is exactly "..". "a..b/..c" shows that dots inside a longer name are fine.
TEST(UpdateMemberRules, NamesAndLinkTargets) {
    using tarnvik::update::check_member_name;
    using tarnvik::update::link_target_allowed;
    struct Case {
        const char* path;
        bool as_member;
        bool as_link_target;
    };
    const std::vector<Case> cases = {
        {"tarnvik", true, true},       {"./tarnvik", true, true}, {"a/b/c", true, true},  {"a..b/..c", true, true},
        {"../x", false, false},        {"a/../b", false, false},  {"a/..", false, false}, {"..", false, false},
        {"/etc/passwd", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(check_member_name(c.path).ok(), c.as_member);
        EXPECT_EQ(link_target_allowed(c.path), c.as_link_target);
    }
    // The error quotes the member and keeps absolute paths apart from paths that climb out.
    EXPECT_EQ(check_member_name("/abs").error(), "member \"/abs\" has an absolute path");
    EXPECT_EQ(check_member_name("x/../../y").error(), "member \"x/../../y\" leads out of the work directory");
}

// The archive on disk is only a record: what gets unpacked is the bytes the
// signature was checked on, so nothing that replaces the file after the
// check reaches the install.
TEST_F(Archive, AnArchiveSwappedOnDiskAfterTheCheckIsNotWhatGetsInstalled) {
    // The published release is signed. The swapped archive is not, and it carries a shell script
    // in place of the new executable.
    publish(make_tar_gz({{"tarnvik", Member::File, kNewExecutable}}));
    const std::string swapped = make_tar_gz({{"tarnvik", Member::File, "#!/bin/sh\necho swapped\n"}});
    auto s = settings();
    bool swapped_in = false;
    // The file is written and the unpacking not yet begun when this line comes.
    s.report = [&](std::string_view colour, std::string_view tag, std::string_view message) {
        tarnvik::print_colored(colour, tag, message);
        if (message != "Extracting update...") return;
        write_file(work_dir() / "update.tar.gz", swapped);
        swapped_in = true;
    };
    Run run = run_update(s);
    ASSERT_TRUE(run.result.ok()) << run.result.error();
    // This confirms the callback really replaced the file, so the next check is not passing by
    // accident.
    ASSERT_TRUE(swapped_in);
    EXPECT_EQ(read_file(target_), kNewExecutable);
}

}  // namespace
