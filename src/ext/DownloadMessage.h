#pragma once

#include <variant>

class DownloadResponse;
class ExtDownloadClient;

// One event of the download worker on its way to the main thread (see Helper).
struct _Message {
    enum Type : int {
        kSuccess = 0, // SuccessPayload: download (and unpacking) finished
        kState = 1, // CodePayload
        kDownloadProgress = 2, // ProgressPayload: bytes
        kError = 3, // CodePayload
        kUncompressProgress = 4, // ProgressPayload: entries
    };

    struct SuccessPayload {
        DownloadResponse* response; // owned by the message until delivered
        ExtDownloadClient* client;
    };
    struct CodePayload {
        int code;
        ExtDownloadClient* client;
        int value;
    };
    struct ProgressPayload {
        int current;
        int total;
        ExtDownloadClient* client;
    };

    int type;
    std::variant<SuccessPayload, CodePayload, ProgressPayload> payload;

    // Frees the payload, deleting a success's response. Main thread (the response
    // releases its request).
    ~_Message();
};
