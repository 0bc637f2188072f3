#pragma once

#include "ext/support/ArchiveMaker.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <functional>
#include <string>
#include <vector>

struct lua_State;

namespace testsupport {

// What a download test needs around the client: a writable folder in a fresh temporary
// folder, a fresh user-defaults store, a headless director with a fixed step, and a Lua
// engine with the system's modules, whose global `events` collects every event the
// client's script handler receives as one line ("state downloadStart 1234 0").
// Everything is torn down again, the client included.
class DownloadWorld {
public:
    DownloadWorld();
    ~DownloadWorld();
    DownloadWorld(const DownloadWorld&) = delete;
    DownloadWorld& operator=(const DownloadWorld&) = delete;

    const TempFolder& folder() const { return m_folder; }
    std::string writablePath() const { return m_folder.file("writable/"); }

    // Runs Lua in the engine's state; fails the test (and returns false) on an error.
    bool lua(const std::string& code);
    // Registers the collecting handler on the client.
    bool registerHandler() { return lua("ExtDownloadClient:getInstance():registerScriptHandler(record)"); }
    // Queues a request from Lua (the request is dropped by the script right away).
    bool download(const std::string& url, const std::string& savePath, bool needLength = true);

    std::vector<std::string> events() const;

    // Runs frames until done(events) holds; false when it did not within a bound meant
    // only to keep a broken test from hanging.
    bool pumpUntil(const std::function<bool(const std::vector<std::string>&)>& done);
    // Until an event ends a request: "success success" or an error.
    bool pumpUntilFinished(size_t requests = 1);
    void frames(int count);

    // Events without the download progress lines, which vary with the transfer's
    // chunking.
    static std::vector<std::string> withoutDownloadProgress(const std::vector<std::string>& events);
    // The download progress lines, split into (percent, total, downloaded).
    struct Progress {
        int percent;
        int total;
        int downloaded;
    };
    static std::vector<Progress> downloadProgress(const std::vector<std::string>& events);

    // A script restart as the host does it: the Lua state closes and a fresh engine with
    // the system's modules (and the collecting `record`) takes its place. Whatever the
    // client kept of the old state must not reach the new one.
    void restartScripts();

    LogCapture& logs() { return m_logs; }
    lua_State* state() const;

private:
    TempFolder m_folder { "courtside-ext" };
    LogCapture m_logs;
};

} // namespace testsupport
