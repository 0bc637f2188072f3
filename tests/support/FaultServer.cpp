#include "support/FaultServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr size_t kMaxHeaderBytes = 64 * 1024;

std::string reasonFor(int code)
{
    switch (code) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool parseRequest(const std::string& head, FaultServer::Request& request)
{
    std::istringstream lines(head);
    std::string line;
    if (!std::getline(lines, line))
        return false;
    std::istringstream first(line);
    first >> request.method >> request.path;
    while (std::getline(lines, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        request.headers[lowerCase(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
    }
    return !request.method.empty();
}

} // namespace

std::string FaultServer::Request::header(const std::string& lowerCaseName) const
{
    auto found = headers.find(lowerCaseName);
    return found == headers.end() ? std::string() : found->second;
}

bool FaultServer::Reply::send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string FaultServer::response(int code, const std::string& body, long long contentLength)
{
    std::string text = "HTTP/1.1 " + std::to_string(code) + " " + reasonFor(code) + "\r\n";
    text += "Content-Type: application/octet-stream\r\n";
    if (contentLength >= 0)
        text += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    text += "Connection: close\r\n\r\n";
    return text + body;
}

std::string FaultServer::response(int code, const std::string& body)
{
    return response(code, body, static_cast<long long>(body.size()));
}

FaultServer::FaultServer(Handler handler)
    : m_handler(std::move(handler))
{
}

FaultServer::~FaultServer()
{
    stop();
}

std::string FaultServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<FaultServer::Request> FaultServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool FaultServer::start()
{
    if (m_thread.joinable())
        return true;
    m_listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenSocket < 0)
        return false;
    int yes = 1;
    ::setsockopt(m_listenSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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

void FaultServer::stop()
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

void FaultServer::serve()
{
    for (;;) {
        pollfd fds[2] = { { m_listenSocket, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN) {
            int socket = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket >= 0)
                handleConnection(socket);
        }
    }
}

void FaultServer::handleConnection(int socket)
{
    // A client that never finishes its request must not hang the server.
    timeval timeout { 5, 0 };
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHeaderBytes) {
        ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, static_cast<size_t>(n));
    }
    Request request;
    Reply reply(socket);
    if (head.find("\r\n\r\n") != std::string::npos
        && parseRequest(head.substr(0, head.find("\r\n\r\n")), request)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        m_handler(request, reply);
    }
    if (reply.wantsReset()) {
        linger hard { 1, 0 };
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    } else {
        ::shutdown(socket, SHUT_WR);
    }
    ::close(socket);
}

} // namespace testsupport
