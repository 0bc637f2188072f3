/*
 * Runs one HTTP exchange at a time on a worker thread and hands the response to overridable
 * notifications, with the body bytes still undecoded. Connect turns the URL into a complete
 * request text and starts the worker, whose callback opens the connection, sends the request,
 * gathers the header and passes on the body read by read. m_phase and m_headersPending keep the
 * place between passes, while m_buffer and m_received hold the current read. The owner stops the
 * worker through m_cancelled and m_wake, which release does before it clears anything they share.
 */
#include "net/util_httpClient.h"

#include "net/util_socket.h"
#include "util/util_thread.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr char kLineEnd[] = "\r\n";

void addLine(util_string8& request, const char* text)
{
    request += text;
    request += kLineEnd;
}

// AddString and the (text, n) constructor take n <= 0 as "the whole text", so an empty
// piece must stay empty by hand.
util_string8 makeString(std::string_view text)
{
    util_string8 out;
    if (!text.empty())
        out.AddString(text.data(), static_cast<int>(text.size()));
    return out;
}

int toInt(std::string_view text)
{
    // atoi needs a terminating zero, which a view into a larger text lacks, hence the copy. Text
    // that does not start with a number gives 0.
    return std::atoi(std::string(text).c_str());
}

} // namespace

util_httpClient::util_httpClient()
    : m_buffer(new char[kBufferSize + 1])
{
    m_buffer[0] = 0;
}

util_httpClient::~util_httpClient()
{
    // Cancel leaves the socket and worker pointers null, so the two deletes after it do nothing. A
    // subclass that overrides the notifications has to call Cancel in its own destructor: by this
    // point its part is gone, and a running worker could still call into it.
    Cancel();
    delete m_socket;
    delete m_worker;
    delete[] m_buffer;
    m_headerText.Empty();
    m_request.Empty();
    m_host.Empty();
    m_reason.Empty();
    m_headers.clear();
}

void util_httpClient::onError(int) { }
void util_httpClient::onStarted() { }
void util_httpClient::onReceive(const char*, int) { }
void util_httpClient::onFinished() { }

int util_httpClient::Connect(const char* url, bool post)
{
    Cancel();
    bool built = post ? urlPostChange(url) : urlChange(url);
    if (!built) {
        onError(-1);
        return -1;
    }
    // The worker may read these members as soon as it runs, so they are set before create. The
    // activity time starts here, which makes a slow connection attempt count against the idle
    // limit.
    m_socket = new util_socket();
    m_worker = new util_thread();
    m_phase = 1;
    m_cancelled = false;
    m_lastActivity = std::chrono::steady_clock::now();
    m_wake.setEvent();
    return m_worker->create(this) ? 0 : -2;
}

void util_httpClient::Cancel()
{
    release();
}

void util_httpClient::release()
{
    // The worker goes first: until it has stopped it may be inside the socket.
    m_cancelled = true;
    // The flag is set before the event, so that a worker waiting in isEvent wakes, sees it and
    // returns instead of starting another step.
    m_wake.setEvent();
    if (m_worker) {
        m_worker->stop(true);
        delete m_worker;
        m_worker = nullptr;
    }
    if (m_socket) {
        m_socket->close_socket();
        delete m_socket;
        m_socket = nullptr;
    }
    m_headerText.Empty();
    m_request.Empty();
    m_host.Empty();
    m_port = 80;
    m_headers.clear();
    m_headersPending = true;
    m_headerTooLarge = false;
    m_received = 0;
}

// Sets m_host and m_port and gives the index of the slash that starts the path, or -1 without one;
// false means no usable host or port. In "host:8080/a" the colon is at 4 and the slash at 9, so
// the port text is the four characters from 5.
bool util_httpClient::splitUrl(const char* url, int& slash)
{
    std::string_view text(url);
    size_t hostStart = text.rfind("http://", 0) == 0 ? 7 : 0;
    size_t slashAt = text.find('/', hostStart);
    size_t colonAt = text.find(':', hostStart);
    std::string_view host;
    m_port = 80;
    // A colon behind the first slash belongs to the path, as in "host/a:b", and names no port.
    if (colonAt == std::string_view::npos || (slashAt != std::string_view::npos && colonAt >= slashAt)) {
        host = text.substr(
            hostStart, slashAt == std::string_view::npos ? std::string_view::npos : slashAt - hostStart);
    } else {
        // A port without a path is still a port: left in the host name it could never
        // resolve.
        host = text.substr(hostStart, colonAt - hostStart);
        size_t portEnd = slashAt == std::string_view::npos ? text.size() : slashAt;
        const long port
            = std::strtol(std::string(text.substr(colonAt + 1, portEnd - colonAt - 1)).c_str(), nullptr, 10);
        // Cut to 16 bits a port past the TCP range would reach another service, and port
        // 0 none: such a URL is as bad as one without a host.
        if (port < 1 || port > 65535) {
            m_port = 80;
            m_host.Empty();
            return false;
        }
        m_port = static_cast<int>(port);
    }
    m_host = makeString(host);
    slash = slashAt == std::string_view::npos ? -1 : static_cast<int>(slashAt);
    return !host.empty();
}

bool util_httpClient::urlChange(const char* url)
{
    if (!url)
        return false;
    int slash = -1;
    if (!splitUrl(url, slash))
        return false;
    util_string8 path;
    if (slash >= 0)
        path = url + slash;

    m_request.Empty();
    m_request += "GET ";
    m_request += path;
    m_request += " ";
    addLine(m_request, "HTTP/1.1");
    m_request += "Host: ";
    m_request += m_host;
    m_request += kLineEnd;
    addLine(m_request, "Accept: */*");
    addLine(m_request, "Connection: close");
    addLine(m_request, "Accept-Language: chinese;ch;chinese;zh;");
    addLine(m_request, "Accept-Charse: utf-8;q=0.80");
    m_request += kLineEnd;
    return true;
}

// Builds a POST from a URL whose query is the form data: "host/a?x=1" asks for "/a" with the body
// "x=1" and a Content-Length of 3.
bool util_httpClient::urlPostChange(const char* url)
{
    if (!url)
        return false;
    int slash = -1;
    if (!splitUrl(url, slash))
        return false;
    std::string_view path;
    std::string_view body;
    if (slash >= 0) {
        std::string_view rest(url + slash);
        size_t query = rest.find('?');
        if (query != std::string_view::npos) {
            path = rest.substr(0, query);
            body = rest.substr(query + 1);
        } else {
            body = rest;
        }
    }

    m_request.Empty();
    m_request += "POST ";
    m_request += makeString(path);
    m_request += " ";
    addLine(m_request, "HTTP/1.1");
    m_request += "Host: ";
    m_request += m_host;
    m_request += ":";
    m_request += m_port;
    m_request += kLineEnd;
    addLine(m_request, "Accept: */*");
    m_request += "Content-Length: ";
    m_request += static_cast<int>(body.size());
    m_request += kLineEnd;
    addLine(m_request, "Connection: close");
    addLine(m_request, "Content-Type: application/x-www-form-urlencoded");
    addLine(m_request, "Accept-Language: chinese;ch;chinese;zh;");
    addLine(m_request, "Accept-Charse: utf-8;q=0.80");
    m_request += kLineEnd;
    m_request += makeString(body);
    return true;
}

// Adds the current read to the header text and, once the blank line has come, parses it and leaves
// only the first body bytes in m_buffer. False means to wait for more or, with m_headerTooLarge
// set, to give up.
bool util_httpClient::opHttpHead()
{
    if (m_received > 0)
        m_headerText.AddString(m_buffer, m_received);
    const char* text = m_headerText.c_str();
    const int length = m_headerText.GetLength();
    const void* endAt = length >= 4 ? memmem(text, static_cast<size_t>(length), "\r\n\r\n", 4) : nullptr;
    if (!endAt) {
        if (length > kMaxHeaderBytes)
            m_headerTooLarge = true;
        return false;
    }
    const int headerEnd = static_cast<int>(static_cast<const char*>(endAt) - text);
    // The length tested here leaves out body bytes that came in the same read, so they do not
    // count towards the limit.
    if (headerEnd + 4 > kMaxHeaderBytes) {
        m_headerTooLarge = true;
        return false;
    }

    // Keeping the last line's CR LF lets each search for a line end below succeed. For "HTTP/1.1
    // 200 OK\r\nA:1\r\n\r\n" headerEnd is 20 and the block is 22 long; the field line runs from 17
    // to 20, and the next start, 22, ends the loop.
    std::string_view block(text, static_cast<size_t>(headerEnd + 2)); // lines with their CR LF
    size_t lineEnd = block.find(kLineEnd);
    std::string_view statusLine = block.substr(0, lineEnd);
    m_status = 0;
    m_reason.Empty();
    size_t firstBlank = statusLine.find(' ');
    if (firstBlank != std::string_view::npos) {
        size_t secondBlank = statusLine.find(' ', firstBlank + 1);
        m_status = toInt(statusLine.substr(firstBlank + 1,
            secondBlank == std::string_view::npos ? std::string_view::npos : secondBlank - firstBlank - 1));
        if (secondBlank != std::string_view::npos) {
            std::string_view reason = statusLine.substr(secondBlank + 1);
            m_reason = makeString(reason);
        }
    }

    m_headers.clear();
    size_t lineStart = lineEnd + 2;
    while (lineStart < block.size()) {
        size_t end = block.find(kLineEnd, lineStart);
        std::string_view line = block.substr(lineStart, end - lineStart);
        // The blanks after the colon are optional: "Content-Length:5" is the same field as
        // "Content-Length: 5", and missing it would lose the length or the chunked framing.
        size_t separator = line.find(':');
        if (separator != std::string_view::npos) {
            std::string_view name = line.substr(0, separator);
            size_t valueStart = line.find_first_not_of(" \t", separator + 1);
            std::string_view value
                = valueStart == std::string_view::npos ? std::string_view() : line.substr(valueStart);
            // A repeated field name keeps its last value.
            m_headers[makeString(name)] = makeString(value);
        }
        lineStart = end + 2;
    }

    // Whatever followed the blank line is the start of the body; it all came in this
    // read, since earlier reads ended before the header did.
    const int bodyStart = headerEnd + 4;
    const int bodyLength = length - bodyStart;
    std::memmove(m_buffer, text + bodyStart, static_cast<size_t>(bodyLength));
    m_buffer[bodyLength] = 0;
    m_received = bodyLength;
    // Emptied only now, because text and the views above point into it.
    m_headerText.Empty();
    m_headersPending = false;
    return true;
}

// The pointer leads into m_headers, so it must not be kept past the next header parse or release,
// which clear them.
const util_string8* util_httpClient::findHeader(const char* name) const
{
    auto it = m_headers.find(util_string8(name));
    return it == m_headers.end() ? nullptr : &it->second;
}

void util_httpClient::setReceived(const char* data, int length)
{
    if (length > kBufferSize)
        length = kBufferSize;
    std::memcpy(m_buffer, data, static_cast<size_t>(length));
    m_buffer[length] = 0;
    m_received = length;
}

void util_httpClient::fail()
{
    // The transfer is over: the connection goes now rather than when the owner next
    // cancels, so a stalled or hostile server is not left holding it. Only the worker
    // uses the socket until release() has stopped it.
    if (m_socket)
        m_socket->close_socket();
    onError(-1);
    m_wake.resetEvent();
}

// Measures silence, not total time: m_lastActivity moves on when the request is sent and with each
// read that brings data, so a slow but steady download does not run into the limit.
bool util_httpClient::stalled() const
{
    return std::chrono::steady_clock::now() - m_lastActivity >= std::chrono::milliseconds(m_idleTimeoutMs);
}

// One call takes the transfer as far as the next read with data, its end or a failure, then
// returns; the members hold the place, so a later call carries on from there. While there is
// nothing to do it sleeps and loops, testing m_cancelled on each round.
void util_httpClient::callback()
{
    while (!m_cancelled.load()) {
        if (!m_wake.isEvent(100000) || m_cancelled.load())
            return;
        if (!m_socket)
            return;

        if (m_phase == 1) {
            int state = m_socket->isConnecting() ? m_socket->checkSocket(0)
                                                 : m_socket->connect_tcp(m_host.c_str(), m_port);
            if (state == -1) {
                fail();
                return;
            }
            if (state > 0) {
                if (m_socket->sent(m_request.c_str(), m_request.GetLength()) < 0) {
                    fail();
                    return;
                }
                m_phase = 2;
                m_lastActivity = std::chrono::steady_clock::now();
            } else if (stalled()) {
                fail();
                return;
            }
            // -2: the wait failed and the socket was closed; the next pass connects afresh.
            util_thread::sleep(200);
            continue;
        }

        m_buffer[0] = 0;
        m_received = 0;
        int n = m_socket->receive(m_buffer, kBufferSize);
        // The request asks for "Connection: close", so the end of the stream is taken as the end
        // of the response. No length is checked here; whether the body is complete is left to
        // onFinished.
        if (n == -1) {
            m_wake.resetEvent();
            onFinished();
            return;
        }
        if (n == 0) {
            if (stalled()) {
                fail();
                return;
            }
            util_thread::sleep(200);
            continue;
        }
        m_lastActivity = std::chrono::steady_clock::now();
        m_buffer[n] = 0;
        m_received = n;
        if (!m_headersPending) {
            onReceive(m_buffer, n);
            return;
        }
        if (!opHttpHead()) {
            if (m_headerTooLarge)
                fail();
            return;
        }
        onStarted();
        // Body bytes that came with the header are passed on now, after onStarted, because the
        // next pass reads over m_buffer.
        if (m_received > 0)
            onReceive(m_buffer, m_received);
        m_headersPending = false;
        return;
    }
}
