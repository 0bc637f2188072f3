/*
 * Reads one request's raw bytes from the socket, stores them, and then lets the test's handler
 * answer. Storing comes first, so a client that has its answer can already find its request in
 * requests(). The stored list is shared between the server's thread and the test's, so a mutex
 * guards it; the handler runs outside that lock and may call requests() itself.
 */
#include "support/CaptureServer.h"

#include <chrono>
#include <cstdlib>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Bounds that only keep a broken test from hanging.
constexpr int kReadTimeoutMs = 3000;
constexpr auto kWaitBound = std::chrono::seconds(3);

// Expects the line break before the header name, so "X-Content-Length" does not match. Parsing
// stops at the first non-digit, and a head without the header counts as length 0.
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
    return sendAll(m_socket, bytes);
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
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as closed. Bytes that arrive before that are thrown away.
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
    // The server's thread calls into this object: it ends before the members go.
    stop();
}

std::vector<std::string> CaptureServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void CaptureServer::handleConnection(int socket)
{
    std::string request;
    char chunk[4096];
    // Means the end of the header has not been seen. Once it has, a 100-byte header announcing 20
    // gives 120. A timeout or early close still stores what arrived.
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
