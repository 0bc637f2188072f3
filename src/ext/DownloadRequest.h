#pragma once

#include "engine/base/Ref.h"
#include "engine/script/ScriptHandler.h"

#include <string>

// What a script asks the download client to fetch: a URL and where to put it. A save
// path ending in ".zip" (and longer than that) is downloaded with resume and unpacked.
// Main thread; the client queues a copy of it, so a script may change or delete the
// request as soon as downloadRes returns.
class DownloadRequest : public engine::Ref {
public:
    DownloadRequest() = default;
    // Releases the tap handler.
    ~DownloadRequest() override;

    void setUrl(const char* url) { m_url = url ? url : ""; }
    const char* getUrl() const { return m_url.c_str(); }
    void setSavePath(const char* path) { m_savePath = path ? path : ""; }
    const char* getSavePath() const { return m_savePath.c_str(); }
    void setTag(const char* tag) { m_tag = tag ? tag : ""; }
    const char* getTag() const { return m_tag.c_str(); }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    void setNeedRequestLength(bool need) { m_needRequestLength = need; }
    bool getNeedRequestLength() const { return m_needRequestLength; }

    // Kept for the script; the client never calls it.
    void registerScriptTapHandler(int handler);
    void unregisterScriptTapHandler();
    int getScriptTapHandler() const { return m_scriptTapHandler.id(); }

    // Whether the zip path applies: ".zip" at the end, compared case-sensitively, and
    // something before it.
    bool isZip() const;
    static bool isZipPath(const std::string& path);

    // A copy without the tap handler, for the download worker: it must never own a
    // script handler, whose release would touch Lua on the worker thread.
    DownloadRequest* cloneForWorker() const;

private:
    std::string m_url;
    std::string m_savePath;
    std::string m_tag;
    void* m_userData = nullptr;
    engine::ScriptHandler m_scriptTapHandler;
    bool m_needRequestLength = true;
};
