/*
 * Tests InstallLock, which lets one install run at a time across processes by locking a file. take
 * either returns a turn that holds the lock until reset, or refuses with install_running_text. A
 * bash holder using flock shows the lock conflicts with another process's flock on the same file.
 * running reports the command and progress text only to the object that took the turn. when_free
 * runs a callback once the lock is free, and install_lock_file chooses and checks where the lock
 * file lives.
 */
#include "lib/install_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>

#include "lib/process.hpp"
#include "temp_env.hpp"

namespace tarnvik {
namespace {

TEST(InstallLock, ASecondTakeIsRefusedUntilTheFirstTurnEnds) {
    test::TempDir tmp;
    InstallLock lock(tmp / "install.lock");
    // The value is the turn; the lock stays held while it exists.
    auto first = lock.take("install_hyprland_deps");
    ASSERT_TRUE(first.ok()) << first.error();
    auto second = lock.take("install_hyprland_deps");
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), install_running_text);
    // Another lock object on the same file is another Tarnvik's view of it.
    EXPECT_FALSE(InstallLock(tmp / "install.lock").take("build_hyprland_from_source").ok());

    // Resetting the turn ends it, so the same lock object can take again.
    first.value().reset();
    auto third = lock.take("install_hyprland_deps");
    EXPECT_TRUE(third.ok()) << third.error();
}

// Holds the lock from another process until killed, as another Tarnvik would.
TEST(InstallLock, IsRefusedWhileAnotherProcessHoldsItAndFreeOnceThatEnds) {
    test::TempDir tmp;
    const auto file = tmp / "install.lock";
    process::Options options;
    options.stdout_mode = process::Output::Pipe;
    options.stderr_mode = process::Output::Inherit;
    // bash receives the file as $0. It opens fd 9 for append, locks it exclusively, prints "held",
    // then execs sleep, which keeps fd 9 and with it the lock open until the process is killed.
    auto holder = process::spawn(
        "bash", {"-c", R"(exec 9>>"$0" && flock -x 9 && echo held && exec sleep 600)", file.string()}, options);
    ASSERT_TRUE(holder.ok()) << holder.error();
    char buf[16] = {};
    // Blocking on the five bytes "held\n" ensures the lock is held before take is tried; buf is
    // zeroed, so the string ends after them.
    ASSERT_EQ(::read(holder.value().stdout_pipe().get(), buf, 5), 5);
    ASSERT_EQ(std::string(buf), "held\n");

    InstallLock lock(file);
    auto refused = lock.take("install_hyprland_deps");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), install_running_text);

    ::kill(holder.value().pid(), SIGKILL);
    ASSERT_TRUE(holder.value().wait().ok());
    auto taken = lock.take("install_hyprland_deps");
    EXPECT_TRUE(taken.ok()) << taken.error();
}

// What a page that comes back learns: this process's install with its last
// progress text, another Tarnvik's without either, or none; and when it ends.
TEST(InstallLock, TellsWhatRunsAndWhenItHasEnded) {
    test::TempDir tmp;
    const auto file = tmp / "install.lock";
    InstallLock lock(file);
    EXPECT_FALSE(lock.running().has_value()) << "no file yet";

    auto turn = lock.take("install_hyprland_package");
    ASSERT_TRUE(turn.ok()) << turn.error();
    lock.note_progress("Installing Hyprland via apt...");
    auto here = lock.running();
    ASSERT_TRUE(here.has_value());
    EXPECT_EQ(here->command, "install_hyprland_package");
    EXPECT_EQ(here->status, "Installing Hyprland via apt...");

    // A second object on the same file sees that an install runs, but with an empty command and
    // status, since those live only in the object that took the turn.
    InstallLock other(file);  // another Tarnvik's view of the same file
    auto elsewhere = other.running();
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_EQ(elsewhere->command, "");
    EXPECT_EQ(elsewhere->status, "");

    std::promise<void> ended;
    other.when_free([&] { ended.set_value(); });
    auto future = ended.get_future();
    // Waiting 200 ms without the callback firing shows when_free waits while the lock is held.
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "called while the install still runs";
    turn.value().reset();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(lock.running().has_value());
    EXPECT_FALSE(other.running().has_value());

    std::promise<void> at_once;
    // On a lock that is already free, the callback runs without any further event.
    other.when_free([&] { at_once.set_value(); });
    EXPECT_EQ(at_once.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A progress text after the end belongs to no install.
    lock.note_progress("late");
    EXPECT_FALSE(lock.running().has_value());
}

TEST(InstallLock, AFileThatCannotBeOpenedRefusesWithTheReason) {
    test::TempDir tmp;
    InstallLock lock(tmp / "missing" / "install.lock");
    auto refused = lock.take("install_hyprland_deps");
    ASSERT_FALSE(refused.ok());
    // A missing parent directory is not created; the open error is passed on in this format.
    EXPECT_EQ(refused.error(), "Failed to open the install lock: No such file or directory (os error 2)");
}

TEST(InstallLockFile, LivesInTheRuntimeDirectoryElseInAPrivateTemporaryOne) {
    test::TempDir tmp;
    const uid_t uid = ::getuid();
    const std::string own = "tarnvik-" + std::to_string(uid);
    // An absolute runtime directory is used directly, and the temporary directory is not touched.
    EXPECT_EQ(install_lock_file("/run/user/1000", tmp.path().c_str(), uid).value(),
              "/run/user/1000/tarnvik-install.lock");

    // Unset, empty or relative: the temporary directory's private one, made 0700.
    for (const char* runtime : {static_cast<const char*>(nullptr), "", "run/user"}) {
        auto file = install_lock_file(runtime, tmp.path().c_str(), uid);
        ASSERT_TRUE(file.ok()) << file.error();
        EXPECT_EQ(file.value(), tmp.path() / own / "tarnvik-install.lock");
    }
    struct stat st {};
    ASSERT_EQ(::lstat((tmp.path() / own).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // One others may write to, or a link to one, is not taken.
    std::filesystem::permissions(tmp.path() / own, std::filesystem::perms::all);
    EXPECT_FALSE(install_lock_file(nullptr, tmp.path().c_str(), uid).ok());
    test::TempDir other;
    std::filesystem::remove(tmp.path() / own);
    std::filesystem::create_directory_symlink(other.path(), tmp.path() / own);
    EXPECT_FALSE(install_lock_file(nullptr, tmp.path().c_str(), uid).ok());
}

}  // namespace
}  // namespace tarnvik
