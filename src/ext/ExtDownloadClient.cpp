#include "ext/ExtDownloadClient.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scheduler/Scheduler.h"
#include "ext/DownloadMessage.h"
#include "ext/DownloadRequest.h"
#include "ext/DownloadResponse.h"
#include "ext/Helper.h"
#include "ext/download/CurlTransfer.h"
#include "ext/download/DownloadEvents.h"
#include "ext/download/DownloadWorker.h"
#include "engine/platform/Folders.h"
#include "ext/download/FileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unistd.h>

using download::Error;
using download::State;

namespace {

constexpr const char* kTempSuffix = ".temp";
// The length assumed when a request asks for no length query.
constexpr int kPlaceholderLength = 100000000;

engine::Scheduler* scheduler()
{
    return engine::Director::getInstance()->getScheduler();
}

// The folder part of a path, up to and including the last '/'; empty without one.
std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

ExtDownloadClient* ExtDownloadClient::s_instance = nullptr;

ExtDownloadClient* ExtDownloadClient::getInstance()
{
    if (!s_instance) {
        s_instance = new ExtDownloadClient();
        s_instance->m_helper = new Helper();
        scheduler()->pauseTarget(s_instance->m_helper);
        // An idle worker waits for ever; at exit it is woken and joined so that the
        // process ends cleanly even when nobody destroyed the client.
        static const bool registered = std::atexit(&ExtDownloadClient::stopWorkerAtExit) == 0;
        (void)registered;
    }
    return s_instance;
}

void ExtDownloadClient::destroyInstance()
{
    if (s_instance) {
        ExtDownloadClient* client = s_instance;
        s_instance = nullptr;
        client->release();
    }
}

void ExtDownloadClient::stopWorkerAtExit()
{
    if (s_instance && s_instance->m_worker)
        s_instance->m_worker->stop();
}

ExtDownloadClient::ExtDownloadClient() = default;

ExtDownloadClient::~ExtDownloadClient()
{
    // The worker posts through the Helper, so it ends first; it still reads m_worker
    // while it winds down, hence stop() before the reset.
    if (m_worker)
        m_worker->stop();
    m_worker.reset();
    unregisterScriptHandler();
    if (m_helper)
        m_helper->release();
    if (s_instance == this)
        s_instance = nullptr;
}

void ExtDownloadClient::setTimeoutForConnect(int seconds)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_connectTimeout = seconds;
}

void ExtDownloadClient::setTimeoutForRead(int seconds)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_readTimeout = seconds;
}

void ExtDownloadClient::setUpZipDir(const char* path)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    m_unzipDir = path ? path : "";
}

void ExtDownloadClient::registerScriptHandler(int handler)
{
    m_scriptHandler.set(handler);
}

void ExtDownloadClient::unregisterScriptHandler()
{
    m_scriptHandler.reset();
}

void ExtDownloadClient::downloadRes(DownloadRequest* request)
{
    scheduler()->resumeTarget(m_helper);
    if (!m_worker)
        m_worker
            = std::make_unique<download::DownloadWorker>([this](DownloadRequest* r) { return serve(r); });
    if (!m_worker->start()) {
        sendErrorMessage(static_cast<int>(Error::InitThread), 0);
        return;
    }
    if (!request) {
        sendErrorMessage(static_cast<int>(Error::Request), 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        if (m_unzipDir.empty())
            m_unzipDir = engine::FileUtils::getInstance()->getWritablePath();
        else if (m_unzipDir.back() != '/')
            m_unzipDir += '/';
        m_backupLength
            = engine::UserDefault::getInstance()->getIntegerForKey(download::kRealFileSizeBackupKey);
    }
    // The worker gets its own copy: the script may delete or collect its request (or
    // change it) at any time, and the copy holds no script handler.
    m_worker->enqueue(request->cloneForWorker());
}

void ExtDownloadClient::sendStateMessage(int code, int value)
{
    m_helper->sendMessage(new _Message { _Message::kState, _Message::CodePayload { code, this, value } });
}

void ExtDownloadClient::sendErrorMessage(int code, int value)
{
    m_helper->sendMessage(new _Message { _Message::kError, _Message::CodePayload { code, this, value } });
}

void ExtDownloadClient::sendProgressMessage(int type, int current, int total)
{
    m_helper->sendMessage(new _Message { type, _Message::ProgressPayload { current, total, this } });
}

bool ExtDownloadClient::serve(DownloadRequest* request)
{
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_job.timeouts = { m_connectTimeout, m_readTimeout };
        m_job.unzipDir = m_unzipDir;
        m_job.backupLength = m_backupLength;
    }
    const std::string savePath = request->getSavePath();
    bool succeeded = false;
    if (request->isZip()) {
        succeeded = realDownloadResZip(request);
        if (succeeded) {
            int result = upZipFile(savePath.c_str(), m_job.unzipDir.c_str(), false);
            if (result != 0) {
                std::remove(savePath.c_str());
                sendErrorMessage(static_cast<int>(Error::Uncompress), result);
                succeeded = false;
            }
        }
    } else {
        succeeded = realDownloadResNoZip(request);
    }
    if (!succeeded)
        return false;
    // The response takes over the worker's reference before the message leaves, so the
    // request's count is never changed on two threads at once.
    auto* response = new DownloadResponse(request);
    request->release();
    m_helper->sendMessage(new _Message { _Message::kSuccess, _Message::SuccessPayload { response, this } });
    return true;
}

bool ExtDownloadClient::takeFileLength(download::CurlTransfer& transfer, DownloadRequest* request)
{
    long long length = request->getNeedRequestLength()
        ? transfer.queryLength(request->getUrl(), m_job.timeouts)
        : kPlaceholderLength;
    // The length is kept (and told to scripts) as an int; cut to 32 bits a larger one
    // would read as some other length, even a small positive one. No resource is that
    // large, so the answer counts as a failed query.
    if (length > std::numeric_limits<int>::max())
        length = 0;
    m_fileLength = static_cast<int>(length);
    if (m_fileLength > 0)
        return true;
    sendErrorMessage(static_cast<int>(m_fileLength == -1 ? Error::DownFileNotFound : Error::Network), 0);
    return false;
}

bool ExtDownloadClient::prepareDestination(download::CurlTransfer& transfer, const std::string& savePath)
{
    if (!transfer.setCommonOptions(m_job.timeouts) || savePath.empty()) {
        sendErrorMessage(static_cast<int>(Error::CurlInit), 0);
        return false;
    }
    std::string folder = folderOf(savePath);
    if (!folder.empty() && !download::pathExists(folder)
        && !engine::createFolders(folder, download::kFolderMode)) {
        sendErrorMessage(static_cast<int>(Error::CreateDir), 0);
        return false;
    }
    return true;
}

bool ExtDownloadClient::transferAndRename(download::CurlTransfer& transfer, const std::string& url,
    FILE* file, long long resumeFrom, const std::string& tempPath, const std::string& savePath)
{
    m_lastProgressPercent = -1;
    m_lastProgressDownloaded = -1;
    const long long alreadyThere = resumeFrom > 0 ? resumeFrom : 0;
    auto outcome
        = transfer.download(url, file, resumeFrom, [this, alreadyThere](long long total, long long now) {
              int length = m_fileLength;
              if (length == 0 || now == 0)
                  return;
              // Bytes already in a resumed temporary file count as downloaded. A transfer that
              // announces no length of its own (total 0) is counted from what it has brought,
              // and no count runs past the length the script was told.
              long long counted = total > 0 ? length - total + now : alreadyThere + now;
              if (counted > length)
                  counted = length;
              int downloaded = static_cast<int>(counted);
              // One message per percent step: the Helper delivers one per frame, so a message
              // for every received block would pile up with the file size and lag far behind.
              // The last step is always told, even when rounding reached 100 a byte early.
              int percent
                  = static_cast<int>(static_cast<float>(downloaded) / static_cast<float>(length) * 100.0f);
              if (downloaded == m_lastProgressDownloaded
                  || (percent == m_lastProgressPercent && downloaded != length))
                  return;
              m_lastProgressPercent = percent;
              m_lastProgressDownloaded = downloaded;
              sendProgressMessage(_Message::kDownloadProgress, downloaded, length);
          });
    std::fclose(file);
    const bool nothingLeft = outcome.errorStatus && outcome.responseCode == 416 && resumeFrom > 0;
    if (outcome.rangeRefused || (nothingLeft && resumeFrom != m_fileLength)) {
        // A server without ranges, or a partial file longer than the file, would refuse
        // every later resume as well; without it the next attempt starts afresh.
        std::remove(tempPath.c_str());
        engine::log("remove file = %s", tempPath.c_str());
    }
    // A partial file that is complete already: the server had nothing left to send.
    const bool complete = nothingLeft && resumeFrom == m_fileLength;
    if (complete) {
        // rename below
    } else if (outcome.errorStatus && outcome.responseCodeRead && outcome.responseCode == 404) {
        engine::log("download res failed!");
        sendErrorMessage(static_cast<int>(Error::DownFileNotFound), 0);
        return false;
    } else if (!outcome.transferred || !outcome.responseCodeRead) {
        engine::log("download res failed!");
        sendErrorMessage(static_cast<int>(Error::Network), 0);
        return false;
    } else if (outcome.responseCode < 200 || outcome.responseCode >= 300) {
        // A redirect that was not followed: its page is not the file, and a resumed
        // archive must not keep it as its tail.
        if (::truncate(tempPath.c_str(), resumeFrom > 0 ? resumeFrom : 0) != 0)
            std::remove(tempPath.c_str());
        engine::log("download res failed!");
        sendErrorMessage(static_cast<int>(Error::Network), 0);
        return false;
    }
    if (std::rename(tempPath.c_str(), savePath.c_str()) != 0) {
        sendErrorMessage(static_cast<int>(Error::RenameFileName), 0);
        return false;
    }
    return true;
}

bool ExtDownloadClient::realDownloadResNoZip(DownloadRequest* request)
{
    const std::string url = request->getUrl();
    const std::string savePath = request->getSavePath();
    if (url.empty()) {
        sendErrorMessage(static_cast<int>(Error::Url), 0);
        return false;
    }
    download::CurlTransfer transfer(&m_worker->stopFlag());
    if (!transfer.isValid()) {
        sendErrorMessage(static_cast<int>(Error::CurlInit), 0);
        return false;
    }
    if (!takeFileLength(transfer, request))
        return false;
    const std::string tempPath = savePath + kTempSuffix;
    sendStateMessage(static_cast<int>(State::DownloadStart), m_fileLength);

    bool succeeded = false;
    if (prepareDestination(transfer, savePath)) {
        if (FILE* file = std::fopen(tempPath.c_str(), "wb"))
            succeeded = transferAndRename(transfer, url, file, -1, tempPath, savePath);
        else
            sendErrorMessage(static_cast<int>(Error::CreateFile), 0);
    }
    sendStateMessage(static_cast<int>(State::DownloadDone), 0);
    return succeeded;
}

bool ExtDownloadClient::realDownloadResZip(DownloadRequest* request)
{
    const std::string url = request->getUrl();
    const std::string savePath = request->getSavePath();
    if (url.empty()) {
        sendErrorMessage(static_cast<int>(Error::Url), 0);
        return false;
    }
    download::CurlTransfer transfer(&m_worker->stopFlag());
    if (!transfer.isValid()) {
        sendErrorMessage(static_cast<int>(Error::CurlInit), 0);
        return false;
    }
    if (!takeFileLength(transfer, request))
        return false;
    const std::string tempPath = savePath + kTempSuffix;

    bool succeeded = false;
    if (download::fileSize(savePath) == m_fileLength) {
        engine::log("download file exist !");
        succeeded = true;
    } else {
        if (m_fileLength != m_job.backupLength) {
            // The archive on the server changed (or was never announced): what the
            // temporary file holds belongs to another archive.
            sendStateMessage(static_cast<int>(State::SaveRealFileSizeBackup), m_fileLength);
            std::remove(tempPath.c_str());
            engine::log("remove file = %s", tempPath.c_str());
        }
        sendStateMessage(static_cast<int>(State::DownloadStart), m_fileLength);
        if (prepareDestination(transfer, savePath)) {
            const bool resuming = download::pathExists(tempPath);
            FILE* file = std::fopen(tempPath.c_str(), resuming ? "ab+" : "wb");
            if (file) {
                long long resumeFrom = download::fileSize(tempPath);
                succeeded = transferAndRename(
                    transfer, url, file, resumeFrom < 0 ? 0 : resumeFrom, tempPath, savePath);
            } else {
                sendErrorMessage(static_cast<int>(Error::CreateFile), 0);
            }
        }
    }
    sendStateMessage(static_cast<int>(State::DownloadDone), 0);
    return succeeded;
}

int ExtDownloadClient::upZipFile(const char* zipPath, const char* destDir, bool clearFirst)
{
    return static_cast<int>(download::unzipArchive(zipPath, destDir, clearFirst, this));
}

void ExtDownloadClient::unzipStarted(int entryCount)
{
    sendStateMessage(static_cast<int>(State::UncompressStart), entryCount);
}

void ExtDownloadClient::entryUnzipped(int entriesDone, int entryCount)
{
    sendProgressMessage(_Message::kUncompressProgress, entriesDone, entryCount);
}

void ExtDownloadClient::unzipFinished()
{
    sendStateMessage(static_cast<int>(State::UncompressDone), 0);
}
