#pragma once

#include "support/LoopbackServer.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A TCP server on 127.0.0.1 that keeps the exact bytes of every request it receives, for
// byte-level checks of what a client sends, and answers with whatever bytes the test's
// handler writes, in as many writes as it likes (a header split in two, a header that
// never ends). One connection at a time; it is closed when the handler returns.
class CaptureServer : public LoopbackServer {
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
    ~CaptureServer() override;

    // Raw bytes of every request so far, in order of arrival.
    std::vector<std::string> requests() const;

protected:
    void handleConnection(int socket) override;

private:
    Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

} // namespace testsupport
