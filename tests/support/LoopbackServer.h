#pragma once

#include <string>
#include <thread>

namespace testsupport {

// A TCP server on 127.0.0.1, on a port the system picks, serving one connection at a
// time on its own thread. Subclasses read and answer a connection in handleConnection;
// the server closes the socket after it returns. A subclass whose handleConnection uses
// its own members must call stop() in its destructor, before those members go.
class LoopbackServer {
public:
    LoopbackServer() = default;
    virtual ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens and starts the thread; true when already running.
    bool start();
    // Wakes the thread, waits for it, closes the listening socket. Safe to call twice.
    void stop();

    int port() const { return m_port; }
    std::string url(const std::string& path) const;

    // Writes all of bytes, in as many sends as the kernel needs; false once the peer
    // has gone.
    static bool sendAll(int socket, const std::string& bytes);

protected:
    // Runs on the server's thread for every accepted connection.
    virtual void handleConnection(int socket) = 0;

private:
    void serve();

    int m_listenSocket = -1;
    int m_wakePipe[2] = { -1, -1 };
    int m_port = 0;
    std::thread m_thread;
};

} // namespace testsupport
