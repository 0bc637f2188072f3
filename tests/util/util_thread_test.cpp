#include "util/util_event.h"
#include "util/util_thread.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

pid_t currentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// True once the kernel has removed the thread with this id from the process. A joined
// thread may linger for a moment after the join returns, so this waits (bounded) for it.
bool threadEnded(pid_t id)
{
    const std::string entry = "/proc/self/task/" + std::to_string(id);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::filesystem::exists(entry)) {
        if (std::chrono::steady_clock::now() > bound)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Counts its slices; a slice can be held open until the test lets it go.
class CountingTask : public util_thread_bace {
public:
    void callback() override
    {
        m_worker.store(currentThreadId());
        m_inside.store(true);
        m_entered.setEvent();
        if (m_hold.load())
            m_release.isEvent(60000);
        ++m_calls;
        m_inside.store(false);
    }

    std::atomic<int> m_calls { 0 };
    std::atomic<bool> m_inside { false };
    std::atomic<bool> m_hold { false };
    std::atomic<pid_t> m_worker { 0 }; // the thread the last slice ran on
    util_event m_entered;
    util_event m_release;
};

TEST(util_thread, CreateRefusesANullTask)
{
    util_thread thread;
    EXPECT_FALSE(thread.create(nullptr));
    EXPECT_TRUE(thread.isStop());
    thread.stop(true); // never created: returns at once
    thread.stop(false);
    EXPECT_TRUE(thread.isStop());
}

TEST(util_thread, RunsTheTaskUntilStoppedAndWaitsForIt)
{
    CountingTask task;
    util_thread thread;
    ASSERT_TRUE(thread.create(&task));
    EXPECT_FALSE(thread.isStop());
    ASSERT_TRUE(task.m_entered.isEvent(60000));
    while (task.m_calls.load() < 3)
        util_thread::sleep(100);
    thread.stop(true);
    EXPECT_TRUE(thread.isStop());
    EXPECT_FALSE(task.m_inside.load());
    // The thread that ran the slices is gone, so no slice can follow.
    const int calls = task.m_calls.load();
    const pid_t firstWorker = task.m_worker.load();
    ASSERT_NE(firstWorker, currentThreadId());
    EXPECT_TRUE(threadEnded(firstWorker));
    EXPECT_EQ(task.m_calls.load(), calls);

    // A stopped thread can be started again.
    task.m_entered.resetEvent();
    ASSERT_TRUE(thread.create(&task));
    EXPECT_TRUE(task.m_entered.isEvent(60000));
    thread.stop(true);
    EXPECT_GT(task.m_calls.load(), calls);
    EXPECT_TRUE(threadEnded(task.m_worker.load()));
}

TEST(util_thread, StopWithoutWaitingLetsTheCurrentSliceFinish)
{
    CountingTask task;
    task.m_hold.store(true);
    util_thread thread;
    ASSERT_TRUE(thread.create(&task));
    ASSERT_TRUE(task.m_entered.isEvent(60000));
    thread.stop(false); // returns although the slice is still held open
    EXPECT_FALSE(thread.isStop());
    EXPECT_TRUE(task.m_inside.load());
    task.m_release.setEvent();
    thread.stop(true);
    EXPECT_TRUE(thread.isStop());
    EXPECT_EQ(task.m_calls.load(), 1);
}

TEST(util_thread, DestroyingARunningThreadWaitsForTheWorker)
{
    CountingTask task;
    auto thread = std::make_unique<util_thread>();
    ASSERT_TRUE(thread->create(&task));
    ASSERT_TRUE(task.m_entered.isEvent(60000));
    thread.reset();
    // The worker has left its loop: no slice is running and none follows.
    EXPECT_FALSE(task.m_inside.load());
    const int calls = task.m_calls.load();
    EXPECT_TRUE(threadEnded(task.m_worker.load()));
    EXPECT_EQ(task.m_calls.load(), calls);
}

TEST(util_thread, CreateOnARunningThreadReplacesTheWorker)
{
    CountingTask first, second;
    util_thread thread;
    ASSERT_TRUE(thread.create(&first));
    ASSERT_TRUE(first.m_entered.isEvent(60000));
    ASSERT_TRUE(thread.create(&second));
    int firstCalls = first.m_calls.load();
    EXPECT_FALSE(first.m_inside.load());
    ASSERT_TRUE(second.m_entered.isEvent(60000));
    thread.stop(true);
    EXPECT_EQ(first.m_calls.load(), firstCalls);
}

// Asks its own thread to stop, waiting, from inside a slice.
class SelfStoppingTask : public util_thread_bace {
public:
    explicit SelfStoppingTask(util_thread& thread)
        : m_thread(thread)
    {
    }
    void callback() override
    {
        m_thread.stop(true);
        ++m_calls;
    }
    util_thread& m_thread;
    std::atomic<int> m_calls { 0 };
};

TEST(util_thread, StopFromInsideTheTaskDoesNotHang)
{
    util_thread thread;
    SelfStoppingTask task(thread);
    ASSERT_TRUE(thread.create(&task));
    while (!thread.isStop())
        util_thread::sleep(100);
    EXPECT_EQ(task.m_calls.load(), 1);
}

} // namespace
