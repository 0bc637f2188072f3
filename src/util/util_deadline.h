#pragma once

#include <pthread.h>
#include <time.h>

// Waits in this library run against the monotonic clock, so that a change of the wall
// clock neither shortens nor stretches a time-out.
namespace util_deadline {

inline void initCondition(pthread_cond_t* cond)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
}

// Now + ms on the monotonic clock.
inline timespec after(int ms)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (ms > 0) {
        ts.tv_sec += ms / 1000;
        ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
        if (ts.tv_nsec >= 1000000000L) {
            ts.tv_sec += 1;
            ts.tv_nsec -= 1000000000L;
        }
    }
    return ts;
}

} // namespace util_deadline
