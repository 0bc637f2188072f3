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

// Locks the mutex on a thread of its own (waiting up to a minute) and holds it until
// release() or destruction.
class OtherThreadHolder {
public:
    explicit OtherThreadHolder(util_mutex& mutex)
        : m_thread([this, &mutex] {
            m_got.store(mutex.lock(60000));
            m_tried.store(true);
            while (!m_release.load())
                std::this_thread::yield();
            if (m_got.load())
                mutex.unlock();
        })
    {
    }
    ~OtherThreadHolder() { release(); }
    OtherThreadHolder(const OtherThreadHolder&) = delete;
    OtherThreadHolder& operator=(const OtherThreadHolder&) = delete;

    // Waits until its lock call has returned; true when it got the mutex.
    bool waitForItsLock()
    {
        while (!m_tried.load())
            std::this_thread::yield();
        return m_got.load();
    }
    void release()
    {
        m_release.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_got { false };
    std::atomic<bool> m_tried { false };
    std::atomic<bool> m_release { false };
    std::thread m_thread; // last: it starts once the flags exist
};

void waitUntilSomeoneWaits(const util_mutex& mutex)
{
    while (mutex.waiting() == 0)
        std::this_thread::yield();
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
    OtherThreadHolder waiter(mutex);
    waitUntilSomeoneWaits(mutex);
    mutex.unlock();
    ASSERT_TRUE(waiter.waitForItsLock());
    // Now the waiter holds it: this thread times out.
    EXPECT_FALSE(mutex.lock(1));
    waiter.release();
    EXPECT_TRUE(mutex.lock(0));
    mutex.unlock();
}

TEST(util_mutex, ASecondUnlockDoesNotLetTwoThreadsIn)
{
    util_mutex mutex;
    ASSERT_TRUE(mutex.lock(0));
    OtherThreadHolder waiter(mutex);
    // The fault shows only once the waiter is counted in.
    waitUntilSomeoneWaits(mutex);
    EXPECT_EQ(mutex.waiting(), 1);
    mutex.unlock();
    mutex.unlock();
    ASSERT_TRUE(waiter.waitForItsLock());
    // The waiter holds it; nobody else may get in.
    EXPECT_FALSE(lockFromOtherThread(mutex, 0));
}

TEST(util_mutex, AnUnlockByAThreadThatDoesNotHoldItChangesNothing)
{
    util_mutex mutex;
    OtherThreadHolder holder(mutex);
    ASSERT_TRUE(holder.waitForItsLock());
    EXPECT_TRUE(mutex.unlock()); // this thread never held it
    EXPECT_FALSE(lockFromOtherThread(mutex, 0));
    EXPECT_FALSE(mutex.lock(0));
    holder.release();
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
