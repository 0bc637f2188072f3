#include "util/util_mutex.h"

#include "util/util_deadline.h"

#include <cerrno>

util_mutex::util_mutex()
{
    pthread_mutex_init(&m_mutex, nullptr);
    util_deadline::initCondition(&m_cond);
}

util_mutex::~util_mutex()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

bool util_mutex::lock(int ms)
{
    pthread_mutex_lock(&m_mutex);
    pthread_t self = pthread_self();
    if (m_count == 0 && !m_held) {
        m_count = 1;
        m_held = true;
        m_owner = self;
        pthread_mutex_unlock(&m_mutex);
        return true;
    }
    if (m_held && pthread_equal(m_owner, self)) {
        pthread_mutex_unlock(&m_mutex);
        return true;
    }
    ++m_count;
    timespec deadline = util_deadline::after(ms);
    // Loop on the state, not on the wake-up: a wake-up may be spurious, and a newcomer may
    // take the mutex between the unlock and this waiter's turn.
    while (m_held) {
        if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) == ETIMEDOUT && m_held) {
            --m_count;
            pthread_mutex_unlock(&m_mutex);
            return false;
        }
    }
    m_held = true;
    m_owner = self;
    pthread_mutex_unlock(&m_mutex);
    return true;
}

int util_mutex::waiting() const
{
    pthread_mutex_lock(&m_mutex);
    const int count = m_count - (m_held ? 1 : 0);
    pthread_mutex_unlock(&m_mutex);
    return count;
}

bool util_mutex::unlock()
{
    pthread_mutex_lock(&m_mutex);
    // Only the holder frees it. A second unlock, or one from another thread, must not
    // count off a waiter or free the waiter that took over: the next newcomer would then
    // get in beside it.
    if (!m_held || !pthread_equal(m_owner, pthread_self())) {
        pthread_mutex_unlock(&m_mutex);
        return true;
    }
    m_held = false;
    m_owner = pthread_t {};
    if (m_count > 0) {
        --m_count;
        pthread_cond_signal(&m_cond);
    }
    pthread_mutex_unlock(&m_mutex);
    return true;
}
