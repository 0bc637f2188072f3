#pragma once

#include "util/util_event.h"
#include "util/util_string8.h"
#include "util/util_thread_bace.h"

#include <atomic>
#include <chrono>
#include <map>

class util_socket;
class util_thread;

// A minimal HTTP/1.1 client on a non-blocking socket: one GET or form POST per
// connection, on its own worker thread. It reads the status line and the header block
// and hands the body to a subclass chunk by chunk; the server ends the body by closing
// the connection ("Connection: close"). No redirects or TLS; a chunked body reaches
// onReceive with its framing (LuaHttpClient decodes it).
//
// Threads: Connect, Cancel and the destructor belong to the owning thread and stop the
// worker (waiting for it) before touching the socket or buffers again. The four
// notifications run on the worker thread, except the onError of a bad URL, which
// Connect reports synchronously; they must not call Connect or Cancel. A subclass's
// destructor calls Cancel() first: the worker calls into the subclass until then.
class util_httpClient : public util_thread_bace {
public:
    // A header block that grows past this without ending fails the request, so that a
    // server sending an endless header cannot make the client's memory grow without end.
    static constexpr int kMaxHeaderBytes = 64 * 1024;
    static constexpr int kBufferSize = 0x20000;
    // A server that sends nothing for this long (while connecting, or at any point of
    // the answer) has stalled: the transfer ends in onError(-1) instead of waiting for
    // ever. A slow server that keeps sending is never cut off.
    static constexpr int kDefaultIdleTimeoutMs = 30000;

    util_httpClient();
    ~util_httpClient() override;
    util_httpClient(const util_httpClient&) = delete;
    util_httpClient& operator=(const util_httpClient&) = delete;

    // One slice of the worker: connect and send, or receive one chunk.
    void callback() override;

    virtual void onError(int code);
    virtual void onStarted();
    virtual void onReceive(const char* data, int length);
    virtual void onFinished();

    // Cancels any transfer in progress and starts a new one: 0 when the worker started,
    // -1 (after onError(-1)) when the URL has no host, -2 when no thread can be started.
    int Connect(const char* url, bool post);
    void Cancel();
    // Stops the worker and returns to idle: no socket, empty request, port 80.
    void release();
    // Milliseconds of silence after which a transfer fails; read by the worker, so set
    // it before Connect.
    void setIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds > 0 ? milliseconds : 1; }
    int getIdleTimeout() const { return m_idleTimeoutMs; }

    // Build the GET or POST request from the URL; false for a null URL or an empty host.
    bool urlChange(const char* url);
    bool urlPostChange(const char* url);
    // Takes the received bytes into the header text and parses the header block once it
    // is complete, leaving the first body bytes in the buffer; false while incomplete.
    bool opHttpHead();

    // The response as parsed so far. Read them from the notifications, or once the
    // transfer is over.
    int getStatus() const { return m_status; }
    const util_string8& getReason() const { return m_reason; }
    const std::map<util_string8, util_string8>& getHeaders() const { return m_headers; }
    // The value of the field, or null when the response has none.
    const util_string8* findHeader(const char* name) const;
    const util_string8& getRequest() const { return m_request; }
    const util_string8& getHost() const { return m_host; }
    int getPort() const { return m_port; }

protected:
    // For tests and subclasses: feed bytes as if they had been received.
    void setReceived(const char* data, int length);
    const char* receivedData() const { return m_buffer; }
    int receivedLength() const { return m_received; }

private:
    // Host and port from the URL, and the index of its first '/' after the host (-1
    // when none); false when the host is empty.
    bool splitUrl(const char* url, int& slash);
    void fail();
    bool stalled() const;

    util_socket* m_socket = nullptr;
    std::map<util_string8, util_string8> m_headers;
    util_thread* m_worker = nullptr;
    util_string8 m_headerText;
    util_string8 m_request;
    util_string8 m_host;
    util_string8 m_reason;
    util_event m_wake;
    int m_phase = 1;
    int m_port = 80;
    char* m_buffer = nullptr; // kBufferSize bytes and a terminator
    int m_received = 0;
    int m_status = 0;
    bool m_headersPending = true;
    bool m_headerTooLarge = false;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    // When the worker last saw progress: the start of the transfer or the last byte.
    std::chrono::steady_clock::time_point m_lastActivity;
    // Set by release before it wakes the worker, so a slice looping on a slow connection
    // returns instead of going on.
    std::atomic<bool> m_cancelled { false };
};
