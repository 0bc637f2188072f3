#pragma once

#include "net/util_httpClient.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// A raw client that writes down what it is told: the notifications in order ("started",
// "finished", "error -1"), the body bytes, and whether a notification ran on the thread
// that called Connect.
class HttpRecorder : public util_httpClient {
public:
    HttpRecorder()
        : m_owner(std::this_thread::get_id())
    {
    }
    ~HttpRecorder() override { Cancel(); }

    void onError(int code) override { note("error " + std::to_string(code)); }
    void onStarted() override { note("started"); }
    void onReceive(const char* data, int length) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_body.append(data, static_cast<size_t>(length));
        ++m_chunks;
        m_changed.notify_all();
    }
    void onFinished() override { note("finished"); }

    // Waits until the transfer has ended (finished or error); false when it did not
    // within a bound meant only to keep a broken test from hanging.
    bool waitForEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return endedLocked(); });
    }
    bool waitForBody(size_t bytes)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(
            lock, std::chrono::seconds(10), [&] { return m_body.size() >= bytes || endedLocked(); });
    }

    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::string body() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_body;
    }
    bool notifiedOnOwnerThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_onOwnerThread;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
        m_body.clear();
        m_onOwnerThread = false;
    }

    using util_httpClient::receivedData;
    using util_httpClient::receivedLength;
    using util_httpClient::setReceived;

private:
    void note(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(event);
        if (std::this_thread::get_id() == m_owner)
            m_onOwnerThread = true;
        m_changed.notify_all();
    }
    bool endedLocked() const
    {
        for (const auto& event : m_events)
            if (event == "finished" || event.rfind("error", 0) == 0)
                return true;
        return false;
    }

    std::thread::id m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::string m_body;
    int m_chunks = 0;
    bool m_onOwnerThread = false;
};

} // namespace nettest
