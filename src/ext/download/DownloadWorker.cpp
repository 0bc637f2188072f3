/*
 * Passes download requests from callers to one thread through a locked queue. enqueue adds a
 * request and wakes the thread, run takes the oldest and serves it outside the lock, so callers
 * can queue more during a download, and stop joins the thread before emptying the queue.
 */
#include "ext/download/DownloadWorker.h"

#include "engine/base/Array.h"
#include "ext/DownloadRequest.h"

#include <system_error>

namespace download {

DownloadWorker::DownloadWorker(Serve serve)
    : m_serve(std::move(serve))
    , m_queue(new engine::Array())
{
}

DownloadWorker::~DownloadWorker()
{
    stop();
    m_queue->release();
}

bool DownloadWorker::start()
{
    if (m_thread.joinable())
        return true;
    m_stop = false;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void DownloadWorker::enqueue(DownloadRequest* request)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue->addObject(request);
        request->release(); // the queue holds it now; counts change only under the lock
    }
    m_condition.notify_one();
}

void DownloadWorker::stop()
{
    {
        // Set under the mutex, or the thread could test the flag, miss the change and fall asleep
        // after the notification, leaving join waiting.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stop = true;
    }
    m_condition.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue->removeAllObjects();
}

void DownloadWorker::run()
{
    for (;;) {
        DownloadRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_condition.wait(lock, [this] { return m_stop || !m_queue->empty(); });
            if (m_stop)
                return;
            request = static_cast<DownloadRequest*>(m_queue->firstObject());
            // Must precede the removal, which drops the queue's own reference.
            request->retain();
            m_queue->removeObjectAtIndex(0);
        }
        if (!m_serve(request))
            request->release();
    }
}

} // namespace download
