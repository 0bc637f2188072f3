/*
 * Runs a small TCP accept loop on a background thread and ends it through a pipe. start() makes
 * the listening socket and the pipe before the thread, which waits on both in poll() and hands
 * accepted sockets to the subclass. stop() writes a byte to the pipe, joins the thread and only
 * then closes the descriptors, so the loop never polls a closed one.
 */
#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

LoopbackServer::~LoopbackServer()
{
    stop();
}

std::string LoopbackServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

bool LoopbackServer::sendAll(int socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error; otherwise SIGPIPE would by
        // default end the test process.
        ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool LoopbackServer::start()
{
    if (m_thread.joinable())
        return true;
    m_listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenSocket < 0)
        return false;
    int yes = 1;
    ::setsockopt(m_listenSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // sin_port stays 0, so bind() picks a free port and getsockname() writes it back into address.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenSocket, 16) != 0
        || ::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        stop();
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void LoopbackServer::stop()
{
    if (m_thread.joinable()) {
        char wake = 'x';
        [[maybe_unused]] ssize_t written = ::write(m_wakePipe[1], &wake, 1);
        m_thread.join();
    }
    for (int* fd : { &m_listenSocket, &m_wakePipe[0], &m_wakePipe[1] }) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void LoopbackServer::serve()
{
    for (;;) {
        pollfd fds[2] = { { m_listenSocket, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Checked before the listening socket, so a stop wins over connections still waiting.
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int socket = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket >= 0) {
                handleConnection(socket);
                ::close(socket);
            }
        }
    }
}

} // namespace testsupport
