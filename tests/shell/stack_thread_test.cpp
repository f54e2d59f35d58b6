#include "shell/stack_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>

namespace tarnvik::shell {
namespace {

TEST(StackThread, RunsTheJobOnANamedThreadWithTheStackAndWaits) {
    std::size_t stack = 0;
    std::string name;
    std::thread::id id;
    bool done = false;
    auto r = run_on_thread_and_wait(8u << 20, "ctx-create", [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name = buf;
        id = std::this_thread::get_id();
        // Still running when the caller would go on unless it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
    });
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(done);
    EXPECT_GE(stack, std::size_t{8} << 20);
    EXPECT_EQ(name, "ctx-create");
    EXPECT_NE(id, std::this_thread::get_id());
}

TEST(StackThread, LongNamesAreCut) {
    std::string name;
    ASSERT_TRUE(run_on_thread_and_wait(1u << 20, "a-name-longer-than-fifteen", [&] {
                    char buf[32] = {};
                    pthread_getname_np(pthread_self(), buf, sizeof buf);
                    name = buf;
                }).ok());
    EXPECT_EQ(name, "a-name-longer-t");
}

TEST(StackThread, FailureCarriesTheSystemsDescription) {
    bool ran = false;
    // No system can give a thread a stack of nearly all the address space.
    auto r = run_on_thread_and_wait(std::numeric_limits<std::size_t>::max() / 2, "too-big", [&] { ran = true; });
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(ran);
    EXPECT_NE(r.error().find(" (os error "), std::string::npos) << r.error();
}

}  // namespace
}  // namespace tarnvik::shell
