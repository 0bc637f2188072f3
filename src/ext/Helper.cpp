/*
 * Moves download events from the posting thread to the script handler through one shared list.
 * sendMessage appends under the mutex; update, run by the scheduler, takes the front message and
 * deliver turns it into a handler call according to its type. The constructor creates the list and
 * the destructor detaches it, after which posted messages are freed instead of queued. Ownership
 * of a message passes from the sender to the list and then to update.
 */
#include "ext/Helper.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/UserDefault.h"
#include "engine/scheduler/Scheduler.h"
#include "ext/DownloadMessage.h"
#include "ext/DownloadRequest.h"
#include "ext/DownloadResponse.h"
#include "ext/ExtDownloadClient.h"
#include "ext/download/DownloadEvents.h"
#include "engine/script/ScriptHandler.h"

#include <cstdio>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Guards the list pointer as well as the contents, because the destructor can clear the pointer
// while another thread is posting.
std::mutex s_messageQueueMutex;
// On the heap and never destroyed at exit, so a worker still posting while the process
// ends finds either the queue or null.
std::list<_Message*>* s_messageQueue = nullptr;

engine::Scheduler* scheduler()
{
    return engine::Director::getInstance()->getScheduler();
}

// Truncates to a whole percent: 1 of 3 gives 33. An unknown total of 0 and negative results give
// 0, but there is no upper cap, so 150 of 100 gives 150.
int percentOf(int current, int total)
{
    if (total == 0)
        return 0;
    float percent = static_cast<float>(current) / static_cast<float>(total) * 100.0f;
    return percent > 0.0f ? static_cast<int>(percent) : 0;
}

void deliverProgress(const char* event, const _Message::ProgressPayload& progress)
{
    // Holds the client until the call returns, since the handler may drop the last other
    // reference.
    engine::RetainGuard alive(progress.client);
    progress.client->scriptHandler().call(
        event, percentOf(progress.current, progress.total), progress.total, progress.current);
}

} // namespace

Helper::Helper()
{
    {
        std::lock_guard<std::mutex> lock(s_messageQueueMutex);
        if (!s_messageQueue)
            s_messageQueue = new std::list<_Message*>();
    }
    scheduler()->scheduleUpdateForTarget(this, 0, false);
}

Helper::~Helper()
{
    scheduler()->unscheduleAllForTarget(this);
    // The list is detached under the lock and freed outside it. A sender that gets the lock later
    // sees null and deletes its own message.
    std::list<_Message*>* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_messageQueueMutex);
        queue = s_messageQueue;
        s_messageQueue = nullptr;
    }
    if (queue) {
        for (_Message* message : *queue)
            delete message;
        delete queue;
    }
}

void Helper::sendMessage(_Message* message)
{
    {
        std::lock_guard<std::mutex> lock(s_messageQueueMutex);
        if (s_messageQueue) {
            s_messageQueue->push_back(message);
            return;
        }
    }
    // Reached when there is no list; the message was handed over, so the caller must not touch it
    // in either case.
    delete message;
}

_Message* Helper::takeMessage()
{
    std::lock_guard<std::mutex> lock(s_messageQueueMutex);
    if (!s_messageQueue || s_messageQueue->empty())
        return nullptr;
    _Message* message = s_messageQueue->front();
    s_messageQueue->pop_front();
    return message;
}

unsigned Helper::pendingMessages()
{
    std::lock_guard<std::mutex> lock(s_messageQueueMutex);
    return s_messageQueue ? static_cast<unsigned>(s_messageQueue->size()) : 0u;
}

void Helper::update(float)
{
    // Owned by this stack frame, not by the Helper, so the message is freed properly even if the
    // handler destroys the Helper during deliver.
    std::unique_ptr<_Message> message(takeMessage());
    if (message)
        deliver(*message);
}

// A handler may destroy the client (and with it this Helper): the client is held across
// each call, and nothing here touches the Helper after one.
void Helper::deliver(_Message& message)
{
    // The type must match the payload alternative set by the sender, because std::get throws on a
    // mismatch.
    switch (message.type) {
    case _Message::kSuccess: {
        auto& success = std::get<_Message::SuccessPayload>(message.payload);
        // Paused before the handler runs, so a downloadRes called from inside the handler is not
        // undone by a later pause.
        scheduler()->pauseTarget(this);
        std::string savePath = success.response->getDownloadRequest()->getSavePath();
        // The archive is deleted before the script hears of the success; a failed delete is logged
        // and does not change the outcome.
        if (DownloadRequest::isZipPath(savePath) && std::remove(savePath.c_str()) != 0)
            engine::log("can not remove downloaded zip file %s", savePath.c_str());
        engine::RetainGuard alive(success.client);
        success.client->scriptHandler().call("success", "success");
        break;
    }
    case _Message::kState: {
        auto& state = std::get<_Message::CodePayload>(message.payload);
        // With no handler registered the message ends here, before the stored size is touched.
        if (!state.client->scriptHandler())
            break;
        // This state carries a size to keep: it is written and flushed before the handler runs, so
        // the script can already read it.
        if (state.code == static_cast<int>(download::State::SaveRealFileSizeBackup)) {
            engine::UserDefault::getInstance()->setIntegerForKey(
                download::kRealFileSizeBackupKey, state.value);
            engine::UserDefault::getInstance()->flush();
        }
        engine::RetainGuard alive(state.client);
        state.client->scriptHandler().call("state", download::stateName(state.code), state.value, 0);
        break;
    }
    case _Message::kDownloadProgress:
        deliverProgress("downloadProgress", std::get<_Message::ProgressPayload>(message.payload));
        break;
    case _Message::kError: {
        auto& error = std::get<_Message::CodePayload>(message.payload);
        engine::RetainGuard alive(error.client);
        error.client->scriptHandler().call("error", download::errorName(error.code), error.value, 0);
        break;
    }
    case _Message::kUncompressProgress:
        deliverProgress("uncompressProgress", std::get<_Message::ProgressPayload>(message.payload));
        break;
    default:
        break;
    }
}
