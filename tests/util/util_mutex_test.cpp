#include "util/util_mutex.h"
#include "util/util_semaphore.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

bool lockFromOtherThread(util_mutex& mutex, int ms, bool unlockAfter = true)
{
    bool got = false;
    std::thread other([&] {
        got = mutex.lock(ms);
        if (got && unlockAfter)
            mutex.unlock();
    });
    other.join();
    return got;
}

TEST(util_mutex, ReentryIsNotCountedAndOneUnlockFrees)
{
    util_mutex mutex;
    EXPECT_TRUE(mutex.lock(0));
    EXPECT_TRUE(mutex.lock(0));
    EXPECT_TRUE(mutex.lock(100));
    EXPECT_FALSE(lockFromOtherThread(mutex, 1));
    EXPECT_TRUE(mutex.unlock());
    EXPECT_TRUE(lockFromOtherThread(mutex, 0));
}

TEST(util_mutex, TimeOutLeavesTheHolderInPlace)
{
    util_mutex mutex;
    ASSERT_TRUE(mutex.lock(0));
    EXPECT_FALSE(lockFromOtherThread(mutex, 20));
    EXPECT_FALSE(lockFromOtherThread(mutex, 0));
    EXPECT_EQ(mutex.waiting(), 0); // a waiter that timed out is no longer counted
    // The holder still holds it and may re-enter.
    EXPECT_TRUE(mutex.lock(0));
    mutex.unlock();
    EXPECT_TRUE(lockFromOtherThread(mutex, 0));
}

TEST(util_mutex, UnlockHandsTheMutexToAWaiter)
{
    util_mutex mutex;
    ASSERT_TRUE(mutex.lock(0));
    std::atomic<bool> waiting { false };
    std::atomic<bool> got { false };
    std::atomic<bool> release { false };
    std::thread waiter([&] {
        waiting.store(true);
        got.store(mutex.lock(60000));
        while (!release.load())
            std::this_thread::yield();
        mutex.unlock();
    });
    while (!waiting.load())
        std::this_thread::yield();
    mutex.unlock();
    while (!got.load())
        std::this_thread::yield();
    // Now the waiter holds it: this thread times out.
    EXPECT_FALSE(mutex.lock(1));
    release.store(true);
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_TRUE(mutex.lock(0));
    mutex.unlock();
}

TEST(util_mutex, ASecondUnlockDoesNotLetTwoThreadsIn)
{
    util_mutex mutex;
    ASSERT_TRUE(mutex.lock(0));
    std::atomic<bool> waiting { false };
    std::atomic<bool> got { false };
    std::atomic<bool> release { false };
    std::thread waiter([&] {
        waiting.store(true);
        got.store(mutex.lock(60000));
        while (!release.load())
            std::this_thread::yield();
        mutex.unlock();
    });
    // The fault shows only once the waiter is counted in: wait until it is.
    while (mutex.waiting() == 0)
        std::this_thread::yield();
    EXPECT_TRUE(waiting.load());
    EXPECT_EQ(mutex.waiting(), 1);
    mutex.unlock();
    mutex.unlock();
    while (!got.load())
        std::this_thread::yield();
    // The waiter holds it; nobody else may get in.
    EXPECT_FALSE(lockFromOtherThread(mutex, 0));
    release.store(true);
    waiter.join();
}

TEST(util_mutex, AnUnlockByAThreadThatDoesNotHoldItChangesNothing)
{
    util_mutex mutex;
    std::atomic<bool> got { false };
    std::atomic<bool> release { false };
    std::thread holder([&] {
        got.store(mutex.lock(0));
        while (!release.load())
            std::this_thread::yield();
        mutex.unlock();
    });
    while (!got.load())
        std::this_thread::yield();
    EXPECT_TRUE(mutex.unlock()); // this thread never held it
    EXPECT_FALSE(lockFromOtherThread(mutex, 0));
    EXPECT_FALSE(mutex.lock(0));
    release.store(true);
    holder.join();
    EXPECT_TRUE(mutex.lock(0));
    mutex.unlock();
}

TEST(util_mutex, GuardsACounterAcrossThreads)
{
    util_mutex mutex;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            ASSERT_TRUE(mutex.lock(60000));
            ASSERT_TRUE(mutex.lock(0)); // re-entry inside the section
            long v = counter;
            counter = v + 1;
            mutex.unlock();
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 6000);
}

TEST(util_semaphore, CountsAndTimesOut)
{
    util_semaphore sem(2);
    EXPECT_TRUE(sem.timedwait(0));
    EXPECT_TRUE(sem.timedwait(0));
    EXPECT_FALSE(sem.timedwait(10));
    EXPECT_FALSE(sem.timedwait(0));
    // The timed-out waits gave their units back: one signal makes one unit.
    sem.signal();
    EXPECT_TRUE(sem.timedwait(0));
    EXPECT_FALSE(sem.timedwait(1));
}

TEST(util_semaphore, SignalWakesOneWaiter)
{
    util_semaphore sem(0);
    std::atomic<int> passed { 0 };
    std::atomic<int> waiting { 0 };
    auto waiter = [&] {
        ++waiting;
        if (sem.timedwait(60000))
            ++passed;
    };
    std::thread a(waiter), b(waiter);
    while (waiting.load() < 2)
        std::this_thread::yield();
    sem.signal();
    while (passed.load() < 1)
        std::this_thread::yield();
    EXPECT_EQ(passed.load(), 1);
    sem.signal();
    a.join();
    b.join();
    EXPECT_EQ(passed.load(), 2);
    EXPECT_FALSE(sem.timedwait(0));
}

} // namespace
