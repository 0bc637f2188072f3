#pragma once

#include "util/util_event.h"
#include "util/util_thread_bace.h"

#include <atomic>
#include <pthread.h>

// A worker thread that calls its task's callback() over and over, with a 200-microsecond
// pause after each call, until stop() is requested. The task is not owned.
//
// Threads: create, stop and the destructor belong to the owning thread. stop(true) and
// the destructor wait for the worker and then reclaim it, so the object may be destroyed
// right after; called from inside the task's own callback() they do not wait.
class util_thread {
public:
    util_thread() = default;
    ~util_thread();
    util_thread(const util_thread&) = delete;
    util_thread& operator=(const util_thread&) = delete;

    // Starts a worker running task; false for a null task or when no thread can be
    // started. A worker still running from an earlier create is stopped first.
    bool create(util_thread_bace* task);
    void release();
    bool isStop() const { return m_task.load() == nullptr; }
    // Requests the stop; with wait, returns once the worker has left its loop.
    void stop(bool wait);
    static void sleep(unsigned us);

private:
    static void* run(void* self);
    bool onWorker() const;
    void reap();

    pthread_t m_thread {};
    std::atomic<util_thread_bace*> m_task { nullptr };
    util_event m_stopRequest;
    util_event m_finished;
    bool m_joinable = false;
};
