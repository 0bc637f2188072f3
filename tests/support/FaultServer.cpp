/*
 * Reads a request's header, parses it into method, path and headers, and hands it to the test's
 * handler together with a Reply. Requests are recorded under the mutex before the handler runs,
 * and the handler is called without the lock. A reset asked for through the Reply is just a flag
 * until the handler has returned; then the socket is prepared for either a hard or an orderly end.
 */
#include "support/FaultServer.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <sys/socket.h>
#include <sys/time.h>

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
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// "\r" is among the trimmed characters because getline splits at "\n" and leaves it at the end of
// each header line. Text of nothing but blanks becomes empty.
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
    return sendAll(m_socket, bytes);
}

// The length is independent of the body on purpose: a contentLength of 100 with a 10-byte body
// makes the client wait for 90 bytes that never come.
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
    // The server's thread calls into this object: it ends before the members go.
    stop();
}

std::vector<FaultServer::Request> FaultServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FaultServer::handleConnection(int socket)
{
    // A client that never finishes its request must not hang the server.
    timeval timeout { 5, 0 };
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string head;
    char buffer[4096];
    // Stops at the blank line, or once 64 KiB have come without one. No body is waited for; body
    // bytes that came along are cut off before parsing.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHeaderBytes) {
        ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        head.append(buffer, static_cast<size_t>(n));
    }
    Request request;
    Reply reply(socket);
    // An unfinished or empty request is neither recorded nor answered; its connection just ends.
    if (head.find("\r\n\r\n") != std::string::npos
        && parseRequest(head.substr(0, head.find("\r\n\r\n")), request)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        m_handler(request, reply);
    }
    if (reply.wantsReset()) {
        // Lingering switched on with a time of 0 makes the later close send a reset and drop
        // unsent data.
        linger hard { 1, 0 };
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    } else {
        ::shutdown(socket, SHUT_WR);
    }
}

} // namespace testsupport
