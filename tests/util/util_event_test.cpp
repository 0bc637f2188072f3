#include "util/util_event.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(util_event, ManualResetKeepsTheEventSetUntilReset)
{
    util_event event;
    EXPECT_FALSE(event.isEvent(0));
    EXPECT_FALSE(event.isEvent(-5));
    EXPECT_FALSE(event.isEvent(1)); // times out unset
    event.setEvent();
    event.setEvent();
    EXPECT_TRUE(event.isEvent(0));
    EXPECT_TRUE(event.isEvent(1000));
    EXPECT_TRUE(event.isEvent(0));
    event.resetEvent();
    EXPECT_FALSE(event.isEvent(0));
}

TEST(util_event, SetWakesEveryWaiter)
{
    util_event event;
    util_event started;
    std::atomic<int> woken { 0 };
    std::atomic<int> waiting { 0 };
    auto waiter = [&] {
        ++waiting;
        // A long limit: a missed wake-up shows as a false result, never as a pass.
        if (event.isEvent(60000))
            ++woken;
    };
    std::thread a(waiter), b(waiter);
    while (waiting.load() < 2)
        std::this_thread::yield();
    event.setEvent();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
}

} // namespace
