#pragma once

#include <pthread.h>

// A manual-reset event: once set it stays set, waking every waiter, until reset.
class util_event {
public:
    util_event();
    ~util_event();
    util_event(const util_event&) = delete;
    util_event& operator=(const util_event&) = delete;

    void setEvent();
    void resetEvent();
    // Waits up to ms milliseconds for the event (ms <= 0 tests without waiting) and
    // returns whether it is set.
    bool isEvent(int ms);

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    unsigned char m_signalled = 0;
};
