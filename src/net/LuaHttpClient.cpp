#include "net/LuaHttpClient.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Folders.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/lua/LuaEngine.h"
#include "engine/script/tolua/ScriptEventHandler.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

engine::Scheduler* scheduler()
{
    return engine::Director::getInstance()->getScheduler();
}

// A path with a ".." segment would reach outside the resource folder.
bool climbsOut(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// The value of the first field named lowerCaseName, comparing names case-blind as HTTP
// does (proxies commonly send them in lower case); null when there is none.
const util_string8* findField(
    const std::map<util_string8, util_string8>& headers, std::string_view lowerCaseName)
{
    for (const auto& [name, value] : headers)
        if (lowerCase(std::string_view(name.c_str(), static_cast<size_t>(name.GetLength()))) == lowerCaseName)
            return &value;
    return nullptr;
}

// Transfer-Encoding ends with "chunked" (the coding is case-blind too).
bool isChunked(const std::map<util_string8, util_string8>& headers)
{
    const util_string8* value = findField(headers, "transfer-encoding");
    if (!value)
        return false;
    std::string coding = lowerCase(std::string_view(value->c_str(), static_cast<size_t>(value->GetLength())));
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t'))
        coding.pop_back();
    return coding.size() >= 7 && coding.compare(coding.size() - 7, 7, "chunked") == 0;
}

int clampToInt(long long value)
{
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace

// --- message centre ------------------------------------------------------------------

LuaHttpClient::MsgCenter::MsgCenter()
{
    scheduler()->scheduleUpdateForTarget(this, 0, false);
}

LuaHttpClient::MsgCenter::~MsgCenter()
{
    scheduler()->unscheduleAllForTarget(this);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (_Message* message : m_messages)
        delete message;
    m_messages.clear();
}

void LuaHttpClient::MsgCenter::post(const _Message& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_detached)
        m_messages.push_back(new _Message(message));
}

void LuaHttpClient::MsgCenter::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (_Message* message : m_messages)
        delete message;
    m_messages.clear();
}

void LuaHttpClient::MsgCenter::detach()
{
    clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_detached = true;
}

std::size_t LuaHttpClient::MsgCenter::pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size();
}

void LuaHttpClient::MsgCenter::update(float)
{
    _Message* message = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_messages.empty() || m_detached)
            return;
        message = m_messages.front();
        m_messages.pop_front();
    }
    engine::log("--------- update message is %d", message->type);
    // The script may close the client from its handler, which lets go of this centre;
    // holding it keeps it alive until the delivery has returned.
    retain();
    message->client->deliver(*message);
    delete message;
    release();
}

// --- client --------------------------------------------------------------------------

LuaHttpClient::LuaHttpClient()
    : m_msgCenter(new MsgCenter())
    , m_root(engine::FileUtils::getInstance()->getWritablePath() + "gameRes/")
{
}

LuaHttpClient::~LuaHttpClient()
{
    // The worker calls into this object until it has stopped.
    Cancel();
    if (m_handler)
        m_handler->release();
    m_handler = nullptr;
    closeFile();
    m_msgCenter->detach();
    m_msgCenter->release();
    m_msgCenter = nullptr;
}

LuaHttpClient* LuaHttpClient::createClientWithHandler(engine::ScriptEventHandler* handler)
{
    if (handler)
        handler->retain();
    auto* client = new LuaHttpClient();
    client->m_handler = handler;
    return client;
}

void LuaHttpClient::downloadFile(const char* baseUrl, const char* path)
{
    // The transfer in progress ends here, its temporary file with it, before the worker's
    // view of the path changes.
    Cancel();
    if (m_file) {
        closeFile();
        std::remove(tempPath().c_str());
    }
    m_msgCenter->clear(); // what the old transfer still had to say no longer applies

    m_baseUrl = baseUrl ? baseUrl : "";
    m_filePath = path ? path : "";
    m_written = 0;
    m_expectedLength = -1;
    m_refusedStatus = 0;
    const std::string url = m_baseUrl + m_filePath;
    engine::log("file url is %s", url.c_str());
    if (climbsOut(m_filePath)) {
        sendMsg(-1, -1);
        return;
    }
    Connect(url.c_str(), false);
}

void LuaHttpClient::closeClient()
{
    delete this;
}

void LuaHttpClient::createDir(const char* path)
{
    if (!path)
        return;
    // The root folder is made too, but not the folders it lies in; a failure shows when
    // the file is opened. Folders get the process's usual permissions: clearing the umask
    // would make them writable by everyone, and these folders shadow the packaged resources.
    const std::size_t rootEnd = m_root.find_last_not_of('/');
    const std::size_t parent = rootEnd == std::string::npos ? std::string::npos : m_root.rfind('/', rootEnd);
    engine::createFolderChain(
        m_root + path, parent == std::string::npos ? 0 : parent, 0777, engine::FolderFailure::CarryOn);
}

void LuaHttpClient::sendMsg(int type, int value)
{
    m_msgCenter->post(_Message { type, value, this });
}

void LuaHttpClient::closeFile()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void LuaHttpClient::onStarted()
{
    engine::log("LuaHttpClient::onStarted");
    m_written = 0;
    m_expectedLength = -1;
    if (const util_string8* length = findField(getHeaders(), "content-length"))
        m_expectedLength = std::strtoll(length->c_str(), nullptr, 10);
    // A chunked body carries its own framing, which takes the place of any length.
    m_chunked = isChunked(getHeaders());
    m_chunks = ChunkedDecoder();
    if (m_chunked)
        m_expectedLength = -1;
    m_announcedLength = m_expectedLength;
    const int status = getStatus();
    m_refusedStatus = (status >= 200 && status < 300) ? 0 : status;

    std::remove(tempPath().c_str());
    if (m_refusedStatus == 0) {
        createDir(m_filePath.c_str());
        m_file = std::fopen(tempPath().c_str(), "wb");
        if (!m_file)
            engine::log("file create failed");
    }
    sendMsg(1, 0);
}

void LuaHttpClient::onReceive(const char* data, int length)
{
    engine::log("LuaHttpClient::onReceive");
    if (m_chunked) {
        m_decoded.clear();
        if (!m_chunks.feed(data, static_cast<size_t>(length), m_decoded)) {
            // A broken frame is no file: the older one stays, and onFinished reports it.
            if (m_file)
                engine::log("LuaHttpClient: malformed chunked body for %s", m_filePath.c_str());
            closeFile();
            std::remove(tempPath().c_str());
            return;
        }
        data = m_decoded.data();
        length = static_cast<int>(m_decoded.size());
        if (length == 0)
            return;
    }
    if (m_file && std::fwrite(data, 1, static_cast<size_t>(length), m_file) != static_cast<size_t>(length)) {
        // A short write (a full disk) would leave a damaged file behind the rename.
        closeFile();
        std::remove(tempPath().c_str());
    }
    m_written += length;
    sendMsg(2, length);
}

void LuaHttpClient::onFinished()
{
    engine::log("LuaHttpClient::onFinished");
    const bool hadFile = m_file != nullptr;
    if (m_file && std::fclose(m_file) != 0) {
        m_file = nullptr;
        onError(-1);
        return;
    }
    m_file = nullptr;
    if (m_refusedStatus != 0) {
        onError(m_refusedStatus);
        return;
    }
    // The connection ending early (or a length the body does not match) is no complete
    // file; the older one, if any, stays.
    if (!hadFile || (m_expectedLength >= 0 && m_written != m_expectedLength)
        || (m_chunked && !m_chunks.done())) {
        onError(-1);
        return;
    }
    const std::string target = targetPath();
    if (fileExists(target))
        std::remove(target.c_str());
    if (std::rename(tempPath().c_str(), target.c_str()) != 0) {
        onError(-1);
        return;
    }
    sendMsg(3, 0);
}

void LuaHttpClient::onError(int code)
{
    closeFile();
    std::remove(tempPath().c_str());
    sendMsg(-1, code);
}

void LuaHttpClient::deliver(const _Message& message)
{
    const char* event = nullptr;
    int value = 0;
    int total = 0;
    switch (message.type) {
    case 1:
        m_deliveredBytes = 0;
        event = "started";
        value = getStatus();
        total = clampToInt(m_announcedLength.load());
        break;
    case 2:
        m_deliveredBytes += message.value;
        event = "progress";
        value = clampToInt(m_deliveredBytes);
        total = clampToInt(m_announcedLength.load());
        break;
    case 3:
        event = "finished";
        value = clampToInt(m_deliveredBytes);
        break;
    case -1:
        event = "error";
        value = message.value;
        break;
    default:
        return;
    }
    if (!m_handler)
        return;
    // closeClient() inside the call deletes this client, which lets go of the handler.
    engine::ScriptEventHandler* handler = m_handler;
    engine::RetainGuard alive(handler);
    handler->handler().call(event, value, total);
}
