#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A TCP server on 127.0.0.1 that keeps the exact bytes of every request it receives, for
// byte-level checks of what a client sends, and answers with whatever bytes the test's
// handler writes, in as many writes as it likes (a header split in two, a header that
// never ends). One connection at a time; it is closed when the handler returns.
class CaptureServer {
public:
    class Connection {
    public:
        explicit Connection(int socket)
            : m_socket(socket)
        {
        }
        // One write of all the bytes; false once the peer has gone.
        bool send(const std::string& bytes);
        // Waits (bounded) until the peer's kernel has acknowledged everything sent so
        // far, so that the next send arrives as a separate segment.
        void waitUntilDelivered();
        // Waits (bounded) until the peer closes its end; true when it did.
        bool waitForPeerClose();

    private:
        int m_socket;
    };

    // Runs on the server's thread with the request's raw bytes (header and, when it
    // announces a Content-Length, its body).
    using Handler = std::function<void(const std::string& request, Connection&)>;

    explicit CaptureServer(Handler handler);
    ~CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    bool start();
    void stop();
    int port() const { return m_port; }

    // Raw bytes of every request so far, in order of arrival.
    std::vector<std::string> requests() const;

private:
    void serve();
    void handleConnection(int socket);

    Handler m_handler;
    int m_listenSocket = -1;
    int m_wakePipe[2] = { -1, -1 };
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

} // namespace testsupport
