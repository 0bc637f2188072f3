#pragma once

#include "support/LoopbackServer.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A tiny HTTP server on 127.0.0.1 in its own thread, for the answers nginx will not give:
// no length at all, a connection reset in the middle of a body, a length that changes
// from one request to the next. One request per connection; the handler writes whatever
// bytes it likes, and the connection is closed after it returns (reset when asked).
class FaultServer : public LoopbackServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers; // names in lower case
        std::string header(const std::string& lowerCaseName) const;
    };

    class Reply {
    public:
        explicit Reply(int socket)
            : m_socket(socket)
        {
        }
        // False once the peer has gone.
        bool send(const std::string& bytes);
        // End the connection with a reset instead of an orderly close.
        void reset() { m_reset = true; }
        bool wantsReset() const { return m_reset; }

    private:
        int m_socket;
        bool m_reset = false;
    };

    // Runs on the server's thread, once per request.
    using Handler = std::function<void(const Request&, Reply&)>;

    explicit FaultServer(Handler handler);
    ~FaultServer() override;

    // Every request received so far, in order.
    std::vector<Request> requests() const;

    // A whole response carrying "Connection: close"; the Content-Length header is left
    // out when contentLength is negative and is otherwise what it says, whatever the body.
    static std::string response(int code, const std::string& body, long long contentLength);
    static std::string response(int code, const std::string& body);

protected:
    void handleConnection(int socket) override;

private:
    Handler m_handler;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};

} // namespace testsupport
