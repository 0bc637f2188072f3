#pragma once

#include "engine/base/Ref.h"
#include "engine/script/ScriptHandler.h"
#include "ext/download/TransferTimeouts.h"
#include "ext/download/ZipUnpacker.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

class DownloadRequest;
class Helper;

namespace download {
class CurlTransfer;
class DownloadWorker;
}

// The process-wide download client. Scripts queue DownloadRequests with downloadRes; one
// worker thread serves them in order with libcurl (a ".zip" destination with resume,
// then unpacked into the unpack folder) and posts every event to the Helper, which hands
// them to the script handler on the main thread, one per frame.
//
// Main thread: everything public except the worker-side functions marked below. The
// timeouts, the unpack folder and the remembered archive length are copied by the worker
// when it starts a request, so changing them affects requests that start afterwards.
class ExtDownloadClient : public engine::Ref, private download::UnzipListener {
public:
    static ExtDownloadClient* getInstance();
    // Stops the worker (dropping queued requests; a running transfer is cut short) and
    // destroys the client.
    static void destroyInstance();

    void downloadRes(DownloadRequest* request);
    void setTimeoutForConnect(int seconds);
    void setTimeoutForRead(int seconds);
    void registerScriptHandler(int handler);
    void unregisterScriptHandler();
    int getScriptHandler() const { return m_scriptHandler.id(); }
    // Empty after a script restart: the singleton outlives the state the handler lived in.
    const engine::ScriptHandler& scriptHandler() const { return m_scriptHandler; }
    void setUpZipDir(const char* path);
    Helper* getHelper() const { return m_helper; }

    // Worker side. Unpacks an archive, posting its start, per-entry progress and end;
    // returns 0 or the first failure's code.
    int upZipFile(const char* zipPath, const char* destDir, bool clearFirst);
    void sendStateMessage(int code, int value);
    void sendErrorMessage(int code, int value);

    ~ExtDownloadClient() override;

private:
    ExtDownloadClient();

    // What the worker reads from the main thread's settings, copied per request.
    struct Job {
        download::TransferTimeouts timeouts;
        std::string unzipDir;
        int backupLength = 0;
    };

    // Worker side.
    bool serve(DownloadRequest* request);
    bool realDownloadResNoZip(DownloadRequest* request);
    bool realDownloadResZip(DownloadRequest* request);
    // Length query, or the placeholder; stores fileLength and posts the failure when it
    // is not positive.
    bool takeFileLength(download::CurlTransfer& transfer, DownloadRequest* request);
    // Common options, the destination check and its folder; posts the failure.
    bool prepareDestination(download::CurlTransfer& transfer, const std::string& savePath);
    // Transfer into the open temporary file, close it, judge the outcome and rename.
    bool transferAndRename(download::CurlTransfer& transfer, const std::string& url, FILE* file,
        long long resumeFrom, const std::string& tempPath, const std::string& savePath);
    void sendProgressMessage(int type, int current, int total);
    void unzipStarted(int entryCount) override;
    void entryUnzipped(int entriesDone, int entryCount) override;
    void unzipFinished() override;
    static void stopWorkerAtExit();

    std::atomic<int> m_fileLength { 0 };
    int m_lastProgressPercent = -1; // worker side
    int m_lastProgressDownloaded = -1;
    Helper* m_helper = nullptr;
    engine::ScriptHandler m_scriptHandler;
    std::unique_ptr<download::DownloadWorker> m_worker;

    std::mutex m_settingsMutex; // guards the four settings below
    int m_backupLength = 0;
    int m_connectTimeout = 10;
    int m_readTimeout = 60;
    std::string m_unzipDir;

    Job m_job; // worker side: the request being served

    static ExtDownloadClient* s_instance;
};
