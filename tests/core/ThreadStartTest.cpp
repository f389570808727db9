#include "core/ThreadStart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <system_error>
#include <thread>

namespace {

TEST(ThreadStartTest, AThreadStartsAndRunsItsWork) {
    std::atomic<bool> ran{false};
    std::thread thread;
    std::string error = "left from before";

    ASSERT_TRUE(StartThread(thread, [&] { ran.store(true); }, error));
    thread.join();

    EXPECT_TRUE(ran.load());
    EXPECT_EQ(error, "");
}

// What the system says when it refuses a thread reaches the caller as text, and the thread
// object stays empty; the next start after the refusal works again.
TEST(ThreadStartTest, ARefusedStartSaysWhyAndLeavesNoThread) {
    const struct {
        const char* Name;
        std::errc Code;
        const char* Expected;
    } rows[] = {
        {"thread limit", std::errc::resource_unavailable_try_again, "Die Ressource ist zur Zeit nicht verfügbar"},
        {"no memory", std::errc::not_enough_memory, "Nicht genügend Hauptspeicher verfügbar"},
    };
    for (const auto& row : rows) {
        SetThreadStartHook([&] { return std::make_error_code(row.Code); });
        std::atomic<bool> ran{false};
        std::thread thread;
        std::string error;

        EXPECT_FALSE(StartThread(thread, [&] { ran.store(true); }, error)) << row.Name;
        SetThreadStartHook({});

        EXPECT_EQ(error, row.Expected) << row.Name;
        EXPECT_FALSE(thread.joinable()) << row.Name;
        ASSERT_TRUE(StartThread(thread, [&] { ran.store(true); }, error)) << row.Name;
        thread.join();
        EXPECT_TRUE(ran.load()) << row.Name;
    }
}

} // namespace
