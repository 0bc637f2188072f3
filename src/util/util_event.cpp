/*
 * Lets threads wait for a flag that is changed and tested under one mutex, so a setEvent cannot
 * slip in between a waiter's test and its sleep.
 */
#include "util/util_event.h"

#include "util/util_deadline.h"

#include <cerrno>

util_event::util_event()
{
    pthread_mutex_init(&m_mutex, nullptr);
    util_deadline::initCondition(&m_cond);
}

util_event::~util_event()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

void util_event::setEvent()
{
    pthread_mutex_lock(&m_mutex);
    if (!m_signalled) {
        m_signalled = 1;
        pthread_cond_broadcast(&m_cond);
    }
    pthread_mutex_unlock(&m_mutex);
}

void util_event::resetEvent()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = 0;
    pthread_mutex_unlock(&m_mutex);
}

bool util_event::isEvent(int ms)
{
    pthread_mutex_lock(&m_mutex);
    if (!m_signalled && ms > 0) {
        // Fixed once, before the loop, so that spurious wake-ups do not extend the wait; it uses
        // the same monotonic clock that initCondition gave the condition.
        timespec deadline = util_deadline::after(ms);
        // Loop: a wake-up may be spurious.
        while (!m_signalled)
            if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) == ETIMEDOUT)
                break;
    }
    bool signalled = m_signalled != 0;
    pthread_mutex_unlock(&m_mutex);
    return signalled;
}
