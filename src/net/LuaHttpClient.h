#pragma once

#include "engine/base/Ref.h"
#include "net/ChunkedDecoder.h"
#include "net/util_httpClient.h"

#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>

namespace engine {
class ScriptEventHandler;
}

// Downloads one remote file at a time into the writable resource folder "gameRes/" with
// the raw HTTP client: the body goes to path + ".TEMP" and replaces path once the transfer
// has ended well. Scripts hear of it through the event handler given at creation, on the
// main thread, as handler(event, value, total):
//   "started"   value = HTTP status,   total = announced length (-1 when none)
//   "progress"  value = bytes so far,  total = announced length (-1 when none)
//   "finished"  value = bytes saved
//   "error"     value = -1 for a failed transfer, else the HTTP status that refused the file
// A chunked body ("Transfer-Encoding: chunked") is decoded, so the file holds the body's
// bytes. A response other than 2xx, one shorter or longer than its Content-Length, or a
// chunked one that is malformed or ends before its last chunk leaves any older file in
// place and ends in "error".
//
// Threads: created, used and deleted on the main thread; the notifications run on the
// client's worker and only write the file and post messages.
class LuaHttpClient : public util_httpClient {
public:
    struct _Message {
        int type; // 1 started, 2 data received (value: bytes), 3 finished, -1 error (value: code)
        int value;
        LuaHttpClient* client;
    };

    // Hands the worker's messages to the main thread: a mutex-guarded list, drained one
    // message per frame by the scheduler.
    class MsgCenter : public engine::Ref {
    public:
        MsgCenter();
        ~MsgCenter() override;
        // Any thread.
        void post(const _Message& message);
        // Main thread: delivers the front message, if any.
        void update(float dt) override;
        // Drops what is queued.
        void clear();
        // The client is going: drop what is queued and deliver nothing more.
        void detach();
        std::size_t pending() const;

    private:
        std::list<_Message*> m_messages;
        mutable std::mutex m_mutex;
        bool m_detached = false;
    };

    LuaHttpClient();
    ~LuaHttpClient() override;

    // A client holding (and retaining) handler; the script owns it and ends it with
    // closeClient().
    static LuaHttpClient* createClientWithHandler(engine::ScriptEventHandler* handler);

    // Fetches baseUrl + path into root + path, cancelling the download in progress.
    // A path that climbs out of the root ("..") is refused with an "error" event.
    void downloadFile(const char* baseUrl, const char* path);
    // Deletes the client.
    void closeClient();

    // Creates the folders of path below the root (not its last segment, the file name).
    void createDir(const char* path);
    void sendMsg(int type, int value);

    void onStarted() override;
    void onReceive(const char* data, int length) override;
    void onFinished() override;
    void onError(int code) override;

    const std::string& getRoot() const { return m_root; }
    const std::string& getBaseUrl() const { return m_baseUrl; }
    const std::string& getFilePath() const { return m_filePath; }
    MsgCenter* getMsgCenter() const { return m_msgCenter; }

private:
    void deliver(const _Message& message);
    std::string targetPath() const { return m_root + m_filePath; }
    std::string tempPath() const { return m_root + m_filePath + ".TEMP"; }
    void closeFile();

    engine::ScriptEventHandler* m_handler = nullptr; // retained
    FILE* m_file = nullptr;
    MsgCenter* m_msgCenter = nullptr;
    std::string m_baseUrl;
    std::string m_filePath;
    std::string m_root;

    // Worker side of the transfer under way.
    long long m_written = 0;
    long long m_expectedLength = -1;
    int m_refusedStatus = 0;
    bool m_chunked = false;
    ChunkedDecoder m_chunks;
    std::string m_decoded; // one read's decoded bytes, reused
    // Main-thread view, for the events.
    long long m_deliveredBytes = 0;
    std::atomic<long long> m_announcedLength { -1 };
};
