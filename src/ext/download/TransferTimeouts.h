#pragma once

namespace download {

// libcurl's limits for one request, in seconds.
struct TransferTimeouts {
    int connectSeconds = 10;
    int readSeconds = 60; // the whole transfer
};

} // namespace download
