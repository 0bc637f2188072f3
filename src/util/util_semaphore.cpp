/*
 * Counts units under a mutex and lets timedwait block on a condition until signal hands it one or
 * the deadline passes. With the count at 0, timedwait lowers it to -1; signal then raises it to 0
 * and adds one wake-up, which the waiter takes.
 */
#include "util/util_semaphore.h"

#include "util/util_deadline.h"

#include <cerrno>

util_semaphore::util_semaphore(int n)
    : m_count(n)
    , m_initial(n)
{
    pthread_mutex_init(&m_mutex, nullptr);
    util_deadline::initCondition(&m_cond);
}

util_semaphore::~util_semaphore()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

bool util_semaphore::timedwait(int ms)
{
    pthread_mutex_lock(&m_mutex);
    if (m_count > 0) {
        --m_count;
        pthread_mutex_unlock(&m_mutex);
        return true;
    }
    --m_count;
    timespec deadline = util_deadline::after(ms);
    // A wake-up counts only with a signal behind it.
    while (m_wakeups == 0) {
        // A signal that arrives together with the time-out is still taken.
        if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) == ETIMEDOUT && m_wakeups == 0) {
            // Withdraws this waiter from the count, or a later signal would be handed to nobody.
            ++m_count;
            pthread_mutex_unlock(&m_mutex);
            return false;
        }
    }
    --m_wakeups;
    pthread_mutex_unlock(&m_mutex);
    return true;
}

void util_semaphore::signal()
{
    pthread_mutex_lock(&m_mutex);
    if (m_count++ < 0) {
        ++m_wakeups;
        pthread_cond_signal(&m_cond);
    }
    pthread_mutex_unlock(&m_mutex);
}
