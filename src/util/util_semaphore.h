#pragma once

#include <pthread.h>

// A counting semaphore with a time-out. A negative count is the number of waiters.
class util_semaphore {
public:
    explicit util_semaphore(int n = 0);
    ~util_semaphore();
    util_semaphore(const util_semaphore&) = delete;
    util_semaphore& operator=(const util_semaphore&) = delete;

    // Takes one unit, waiting up to ms milliseconds for it; false on time-out.
    bool timedwait(int ms);
    void signal();
    int GetInitialCount() const { return m_initial; }

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    int m_count;
    int m_initial;
    int m_wakeups = 0; // signals handed to waiters and not yet taken
};
