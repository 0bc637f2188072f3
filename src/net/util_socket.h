#pragma once

#include <netinet/in.h>

// A non-blocking IPv4 TCP client socket: start a connection, poll it until it is
// connected, then send and receive with short waits. Used by one thread at a time (the
// HTTP client's worker); the owner closes it only once that worker has stopped.
class util_socket {
public:
    util_socket();
    ~util_socket();
    util_socket(const util_socket&) = delete;
    util_socket& operator=(const util_socket&) = delete;

    // 1 when connected (at once, or already), 0 while the connection is in progress,
    // -1 when the name does not resolve or the connection fails at once.
    int connect_tcp(const char* host, int port);
    // Waits up to us microseconds (100 when us <= 0). Connecting: 2 once the connection
    // is made (the socket then counts as connected), 0 on timeout, -1 when the connection
    // was refused or failed, -2 when the wait itself failed (the socket is then closed).
    // Connected: 1 when readable, 0 on timeout, -1 on error. -1 without a socket.
    int checkSocket(int us);
    bool isConnecting() const { return m_fd != 0 && !m_connected; }
    bool isConnect() const { return m_connected; }
    // Bytes sent, or -1 when not connected or the send fails.
    int sent(const char* data, int length);
    // Bytes received (up to size), 0 when nothing arrived within 5 ms, -1 when not
    // connected, on an error, or once the peer has closed the connection.
    int receive(char* buffer, int size);
    void close_socket();

    int descriptor() const { return m_fd; }

    // Keep-alive probing for fd: on non-zero switches SO_KEEPALIVE on with the idle time
    // and probe interval in seconds and the probe count. A failing option is reported on
    // standard error; returns false when any failed.
    static bool setKeepalive(int fd, int on, int idle, int interval, int count);

private:
    int m_fd = 0;
    bool m_connected = false;
    sockaddr_in m_peer {};
};
