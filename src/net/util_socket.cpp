#include "net/util_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Resolves host to an IPv4 address. getaddrinfo rather than gethostbyname: every HTTP
// client resolves on its own worker thread, and gethostbyname's shared result would be
// overwritten by a second client resolving at the same time.
bool resolve(const char* host, in_addr& out)
{
    if (!host || !*host)
        return false;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

} // namespace

util_socket::util_socket() = default;

util_socket::~util_socket()
{
    close_socket();
}

bool util_socket::setKeepalive(int fd, int on, int idle, int interval, int count)
{
    if (!on)
        return true;
    bool ok = true;
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        std::fprintf(stderr, "setsockopt SOL_SOCKET::SO_KEEPALIVE failed, %s\n", std::strerror(errno));
        ok = false;
    }
    if (setsockopt(fd, SOL_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0) {
        std::fprintf(stderr, "setsockopt SOL_TCP::TCP_KEEPIDLE failed, %s\n", std::strerror(errno));
        ok = false;
    }
    if (setsockopt(fd, SOL_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0) {
        std::fprintf(stderr, "setsockopt SOL_tcp::TCP_KEEPINTVL failed, %s\n", std::strerror(errno));
        ok = false;
    }
    if (setsockopt(fd, SOL_TCP, TCP_KEEPCNT, &count, sizeof count) != 0) {
        std::fprintf(stderr, "setsockopt SOL_TCP::TCP_KEEPCNT failed, %s\n", std::strerror(errno));
        ok = false;
    }
    return ok;
}

int util_socket::connect_tcp(const char* host, int port)
{
    if (m_connected)
        return 1;
    in_addr address {};
    if (!resolve(host, address))
        return -1;
    close_socket();

    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    setKeepalive(fd, 1, 10, 3, 2);
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    m_peer = sockaddr_in {};
    m_peer.sin_family = AF_INET;
    m_peer.sin_port = htons(static_cast<unsigned short>(port));
    m_peer.sin_addr = address;
    m_fd = fd;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&m_peer), sizeof m_peer) == 0) {
        m_connected = true;
        return 1;
    }
    if (errno == EINPROGRESS)
        return 0;
    close_socket();
    return -1;
}

int util_socket::checkSocket(int us)
{
    if (m_fd == 0)
        return -1;
    if (us <= 0)
        us = 100;
    // poll rather than select: select cannot take a descriptor at or above FD_SETSIZE,
    // which a process with many open files reaches, and would write past its set.
    const timespec wait { us / 1000000, static_cast<long>(us % 1000000) * 1000L };

    if (!m_connected) {
        pollfd p { m_fd, POLLOUT, 0 };
        int ready = ppoll(&p, 1, &wait, nullptr);
        if (ready < 0) {
            close_socket();
            return -2;
        }
        if (ready == 0)
            return 0;
        // A refused or unreachable peer also makes the socket writable; SO_ERROR tells
        // the two apart, so a failed connection is an error now rather than at the send.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return -1;
        m_connected = true;
        return 2;
    }

    pollfd p { m_fd, POLLIN, 0 };
    int ready = ppoll(&p, 1, &wait, nullptr);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    return ready == 0 ? 0 : 1;
}

int util_socket::sent(const char* data, int length)
{
    if (!m_connected)
        return -1;
    // The whole request goes out even when the socket buffer takes it in pieces; without
    // MSG_NOSIGNAL a peer that has gone would end the process with SIGPIPE.
    int done = 0;
    int idleWaits = 0;
    while (done < length) {
        ssize_t n = ::send(m_fd, data + done, static_cast<size_t>(length - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<int>(n);
            idleWaits = 0;
            continue;
        }
        // A peer that takes nothing for ten seconds is treated as gone.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && ++idleWaits <= 10) {
            pollfd p { m_fd, POLLOUT, 0 };
            if (poll(&p, 1, 1000) < 0 && errno != EINTR)
                return -1;
            continue;
        }
        return -1;
    }
    return done;
}

int util_socket::receive(char* buffer, int size)
{
    if (!m_connected)
        return -1;
    int ready = checkSocket(5000);
    if (ready == 0 || ready == -1)
        return ready;
    sockaddr_in from {};
    socklen_t fromLength = sizeof from;
    ssize_t n = recvfrom(
        m_fd, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n >= 1)
        return static_cast<int>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    // Readable yet nothing read: the peer closed the connection (a closed socket still
    // reports its peer until our side closes, so getpeername alone cannot tell), or the
    // read failed. Either way the transfer is over.
    return -1;
}

void util_socket::close_socket()
{
    if (m_fd != 0)
        ::close(m_fd);
    m_fd = 0;
    m_connected = false;
}
