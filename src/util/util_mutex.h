#pragma once

#include <pthread.h>

// A re-entrant mutex with a time-out. Re-entry is not counted: a thread may lock it again
// while holding it, and one unlock frees it. An unlock from a thread that does not hold
// it changes nothing.
class util_mutex {
public:
    util_mutex();
    ~util_mutex();
    util_mutex(const util_mutex&) = delete;
    util_mutex& operator=(const util_mutex&) = delete;

    // Waits up to ms milliseconds; true when the calling thread holds the mutex.
    bool lock(int ms);
    bool unlock();

    // Threads blocked in lock() at this moment. A snapshot, for tests and diagnostics: it
    // may change as soon as it is read.
    int waiting() const;

private:
    mutable pthread_mutex_t m_mutex; // guards the fields below
    pthread_cond_t m_cond;
    pthread_t m_owner {};
    int m_count = 0; // the holder plus the threads waiting, 0 when free
    bool m_held = false;
};
