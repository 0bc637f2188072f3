#pragma once

#include "support/LoopbackServer.h"

#include <atomic>

namespace testsupport {

// A listener that only counts the connections made to it, closing each at once: a client
// that refuses an address before connecting leaves the count at 0, whatever protocol the
// address names (ftp://127.0.0.1:port/ as much as http://).
class ConnectionCounter : public LoopbackServer {
public:
    ~ConnectionCounter() override { stop(); }
    int connections() const { return m_connections.load(); }

protected:
    void handleConnection(int) override { ++m_connections; }

private:
    std::atomic<int> m_connections { 0 };
};

} // namespace testsupport
