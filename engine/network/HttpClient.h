#pragma once

#include "engine/base/Ref.h"

#include <cstdint>
#include <map>
#include <memory>

namespace engine {

class HttpRequest;
class HttpResponse;
class HttpWorker;

// The process-wide asynchronous HTTP client. send() queues a request; one worker thread
// performs the transfers (libcurl: GET and POST, extra header lines, connect and read
// time-outs, TLS peers verified) and the responses come back on the main thread, one
// delivery per finished request, in the order they finished: to the request's native
// target when it has one, else to its script handler as (tag, response) when the Lua
// engine was the script engine at the client's creation.
//
// Threads: everything here is main-thread only; the worker touches no engine object.
class HttpClient : public Ref, public RefWatcher {
public:
    // Created on first use, with 10 seconds to connect and 20 to read.
    static HttpClient* getInstance();
    // Stops the worker (an unfinished transfer is abandoned undelivered) and destroys the
    // client. Safe inside a delivery: the client then goes once the delivery returns.
    static void destroyInstance();

    // Retains the request until its response has been delivered.
    void send(HttpRequest* request);

    void setTimeoutForConnect(int seconds) { m_timeoutForConnect = seconds; }
    int getTimeoutForConnect() const { return m_timeoutForConnect; }
    // Longest time the transfer may go without receiving a byte.
    void setTimeoutForRead(int seconds) { m_timeoutForRead = seconds; }
    int getTimeoutForRead() const { return m_timeoutForRead; }

    // Delivers the responses that have come back. Scheduled every frame while requests
    // are under way.
    void update(float dt) override;

    // Requests sent and not yet delivered.
    std::size_t pendingRequests() const { return m_inFlight.size(); }

    // A request destroyed before its response arrived (a script's delete) is forgotten.
    void refDestroyed(Ref* object) override;

private:
    HttpClient();
    ~HttpClient() override;
    void deliver(HttpResponse* response);
    static void stopAtExit();

    struct InFlight {
        HttpRequest* request; // retained
        HttpResponse* response; // owned
    };

    std::unique_ptr<HttpWorker> m_worker;
    std::map<std::uint64_t, InFlight> m_inFlight;
    std::uint64_t m_nextJob = 1;
    int m_timeoutForConnect = 10;
    int m_timeoutForRead = 20;
    bool m_luaEngineAtCreation = false;
    // The request and response of the delivery under way.
    HttpRequest* m_deliveredRequest = nullptr;
    HttpResponse* m_deliveredResponse = nullptr;
    bool m_delivering = false;
    bool m_destroyPending = false;
};

} // namespace engine
