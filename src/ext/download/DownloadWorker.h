#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DownloadRequest;

namespace engine {
class Array;
}

namespace download {

// The download thread and its queue: requests are served one at a time in queue order.
// The queue is an engine array of retained requests, touched only under the queue mutex;
// the thread releases each request after serving it.
//
// stop() raises the stop flag, wakes an idle thread and joins it; requests still queued
// are dropped. A busy thread sees the flag through its transfer's progress check, so the
// join is short.
class DownloadWorker {
public:
    // Runs on the thread for each request; the request stays retained during the call
    // and is released afterwards unless the call returns true (it took the reference).
    using Serve = std::function<bool(DownloadRequest*)>;

    explicit DownloadWorker(Serve serve);
    ~DownloadWorker(); // stop()
    DownloadWorker(const DownloadWorker&) = delete;
    DownloadWorker& operator=(const DownloadWorker&) = delete;

    // False when the thread could not be started.
    bool start();
    bool isRunning() const { return m_thread.joinable(); }
    // Takes over one reference of the request.
    void enqueue(DownloadRequest* request);
    void stop();

    const std::atomic<bool>& stopFlag() const { return m_stop; }

private:
    void run();

    Serve m_serve;
    engine::Array* m_queue;
    std::mutex m_queueMutex;
    std::condition_variable m_condition;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace download
