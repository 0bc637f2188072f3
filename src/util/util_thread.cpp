#include "util/util_thread.h"

#include <cerrno>
#include <time.h>

namespace {

// The util_thread whose worker runs on this thread. Set by the worker itself, so it is
// right from the first slice on, even before pthread_create has returned the handle.
thread_local const util_thread* t_running = nullptr;

} // namespace

util_thread::~util_thread()
{
    stop(true);
    reap();
    release();
}

bool util_thread::create(util_thread_bace* task)
{
    if (!task)
        return false;
    if (onWorker())
        return false; // the worker cannot replace itself
    stop(true);
    reap();
    release();
    m_task.store(task);
    if (pthread_create(&m_thread, nullptr, &util_thread::run, this) != 0) {
        m_task.store(nullptr);
        return false;
    }
    m_joinable = true;
    return true;
}

void util_thread::release()
{
    m_stopRequest.resetEvent();
    m_finished.resetEvent();
}

void util_thread::stop(bool wait)
{
    if (isStop())
        return;
    m_stopRequest.setEvent();
    if (!wait || onWorker())
        return;
    while (!m_finished.isEvent(200)) { }
    reap();
}

void util_thread::sleep(unsigned us)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(us / 1000000u);
    ts.tv_nsec = static_cast<long>(us % 1000000u) * 1000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) { }
}

void* util_thread::run(void* self)
{
    auto* thread = static_cast<util_thread*>(self);
    t_running = thread;
    while (!thread->m_stopRequest.isEvent(0)) {
        thread->m_task.load()->callback();
        sleep(200);
    }
    thread->m_task.store(nullptr);
    thread->m_finished.setEvent();
    return nullptr;
}

bool util_thread::onWorker() const
{
    return t_running == this;
}

// Joins a worker that has left its loop, so that its stack is reclaimed and it no longer
// touches this object's events.
void util_thread::reap()
{
    if (!m_joinable || onWorker() || !isStop())
        return;
    pthread_join(m_thread, nullptr);
    m_joinable = false;
}
