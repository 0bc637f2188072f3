#include "support/CaptureServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <cstdlib>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Bounds that only keep a broken test from hanging.
constexpr int kReadTimeoutMs = 3000;
constexpr auto kWaitBound = std::chrono::seconds(3);

size_t announcedLength(const std::string& head)
{
    for (const char* name : { "\r\nContent-Length: ", "\r\ncontent-length: " }) {
        size_t at = head.find(name);
        if (at != std::string::npos)
            return static_cast<size_t>(
                std::strtoull(head.c_str() + at + std::char_traits<char>::length(name), nullptr, 10));
    }
    return 0;
}

} // namespace

bool CaptureServer::Connection::send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(m_socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void CaptureServer::Connection::waitUntilDelivered()
{
    auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    int unacknowledged = 0;
    while (ioctl(m_socket, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0
        && std::chrono::steady_clock::now() < deadline)
        usleep(1000);
}

bool CaptureServer::Connection::waitForPeerClose()
{
    auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    char scratch[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p { m_socket, POLLIN, 0 };
        if (poll(&p, 1, 50) > 0) {
            ssize_t n = recv(m_socket, scratch, sizeof scratch, 0);
            if (n <= 0)
                return true;
        }
    }
    return false;
}

CaptureServer::CaptureServer(Handler handler)
    : m_handler(std::move(handler))
{
}

CaptureServer::~CaptureServer()
{
    stop();
}

bool CaptureServer::start()
{
    m_listenSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenSocket < 0)
        return false;
    int yes = 1;
    setsockopt(m_listenSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listenSocket, 8) != 0
        || getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        stop();
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
    return true;
}

void CaptureServer::stop()
{
    if (m_thread.joinable()) {
        char byte = 1;
        (void)!write(m_wakePipe[1], &byte, 1);
        m_thread.join();
    }
    for (int* fd : { &m_listenSocket, &m_wakePipe[0], &m_wakePipe[1] }) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

std::vector<std::string> CaptureServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void CaptureServer::serve()
{
    for (;;) {
        pollfd fds[2] = { { m_listenSocket, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        int client = accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            handleConnection(client);
            close(client);
        }
    }
}

void CaptureServer::handleConnection(int socket)
{
    std::string request;
    char chunk[4096];
    size_t wanted = std::string::npos;
    while (request.size() < wanted) {
        pollfd p { socket, POLLIN, 0 };
        if (poll(&p, 1, kReadTimeoutMs) <= 0)
            break;
        ssize_t n = recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        request.append(chunk, static_cast<size_t>(n));
        size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && wanted == std::string::npos)
            wanted = end + 4 + announcedLength(request.substr(0, end + 2));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }
    Connection connection(socket);
    if (m_handler)
        m_handler(request, connection);
}

} // namespace testsupport
