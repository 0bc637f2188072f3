/*
 * Passes HTTP requests to a worker and delivers the results from the scheduler's update. send
 * retains the request and files it with a new response under a job id; update takes the finished
 * results, finds each pair by id, fills the response and calls deliver. The map holds one
 * reference to each object until delivery, destruction of the request or the client's own end.
 * While handlers run, m_delivering makes destroyInstance leave the final release to update.
 */
#include "engine/network/HttpClient.h"

#include "engine/director/Director.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/HttpWorker.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/script/ScriptHandler.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptEngineManager.h"

#include <cstdlib>

namespace engine {

namespace {

HttpClient* s_instance = nullptr;

Scheduler* scheduler()
{
    return Director::getInstance()->getScheduler();
}

} // namespace

HttpClient* HttpClient::getInstance()
{
    if (!s_instance) {
        s_instance = new HttpClient();
        // A process that ends without destroyInstance must not leave the worker inside
        // libcurl while the C++ runtime tears down.
        static bool s_registered = (std::atexit(&HttpClient::stopAtExit), true);
        (void)s_registered;
    }
    return s_instance;
}

void HttpClient::destroyInstance()
{
    HttpClient* client = s_instance;
    if (!client)
        return;
    // Cleared first, so a later getInstance builds a new client instead of returning this one.
    s_instance = nullptr;
    client->m_worker->stop();
    // A handler called from update is still running on this object, so update does the release
    // once its loop is done.
    if (client->m_delivering) {
        client->m_destroyPending = true;
        return;
    }
    client->release();
}

void HttpClient::stopAtExit()
{
    if (s_instance)
        s_instance->m_worker->stop();
}

HttpClient::HttpClient()
    : m_worker(std::make_unique<HttpWorker>())
{
    ScriptEngine* engine = ScriptEngineManager::instance().getScriptEngine();
    // Fixed at construction: a script engine installed later does not change how this client
    // delivers.
    m_luaEngineAtCreation = engine && engine->getScriptType() == ScriptType::Lua;
}

HttpClient::~HttpClient()
{
    // After destroyInstance this is a second stop, so stop must allow repeated calls.
    m_worker->stop();
    scheduler()->unscheduleAllForTarget(this);
    // Releasing a request may come back through refDestroyed; the map is out of reach by
    // then.
    std::map<std::uint64_t, InFlight> inFlight;
    inFlight.swap(m_inFlight);
    for (auto& entry : inFlight) {
        entry.second.response->release();
        entry.second.request->release();
    }
}

void HttpClient::send(HttpRequest* request)
{
    // A client waiting to be released takes no new work, as its worker has been stopped.
    if (!request || m_destroyPending)
        return;
    request->retain();
    RefWatcher::watch(request);
    HttpWorker::Job job;
    job.id = m_nextJob++;
    job.type = request->getRequestType();
    job.url = request->getUrl();
    // The length is passed explicitly, so zero bytes inside the body do not cut it short.
    job.data.assign(request->getRequestData(), static_cast<size_t>(request->getRequestDataSize()));
    job.headers = request->getHeaders();
    job.connectTimeout = m_timeoutForConnect;
    job.readTimeout = m_timeoutForRead;
    // The map takes over the new response's first reference along with the retain made above.
    m_inFlight[job.id] = InFlight { request, new HttpResponse(request) };
    m_worker->add(std::move(job));
    // Asked for on each send, because update unschedules itself when nothing is in flight.
    scheduler()->scheduleUpdateForTarget(this, 0, false);
}

void HttpClient::update(float)
{
    // Taken as one batch, so a request that a handler sends waits for a later update.
    std::deque<HttpWorker::Result> results = m_worker->takeResults();
    m_delivering = true;
    for (HttpWorker::Result& result : results) {
        auto it = m_inFlight.find(result.id);
        if (it == m_inFlight.end())
            continue; // its request was destroyed meanwhile
        InFlight finished = it->second;
        // Erased before any handler runs, since a handler may send again or delete requests and so
        // change the map. From here the references belong to this loop.
        m_inFlight.erase(it);
        HttpResponse* response = finished.response;
        response->setSucceed(result.succeeded);
        response->setResponseCode(result.code);
        response->setResponseData(std::move(result.body));
        response->setErrorBuffer(result.error.c_str());
        m_deliveredRequest = finished.request;
        m_deliveredResponse = response;
        // Once a handler has destroyed the client, the remaining results are still released but no
        // longer delivered.
        if (!m_destroyPending)
            deliver(response);
        // A script may have deleted the request inside its own handler.
        HttpRequest* request = m_deliveredRequest;
        m_deliveredRequest = nullptr;
        m_deliveredResponse = nullptr;
        response->release();
        // Null means refDestroyed saw the request go, so there is no reference left to drop.
        if (request)
            request->release();
    }
    m_delivering = false;
    if (m_destroyPending) {
        // This may delete the client, so no member may be touched afterwards.
        release();
        return;
    }
    if (m_inFlight.empty())
        scheduler()->unscheduleUpdateForTarget(this);
}

void HttpClient::deliver(HttpResponse* response)
{
    HttpRequest* request = response->getHttpRequest();
    if (!request)
        return;
    // A native target with a selector takes the response alone; the script handler is then not
    // called.
    if (request->getTarget() && request->getSelector()) {
        (request->getTarget()->*request->getSelector())(this, response);
        return;
    }
    if (!m_luaEngineAtCreation)
        return;
    // The caller holds the request and the response across the call; a script deleting
    // the request outright is seen through refDestroyed.
    request->scriptTapHandler().call(request->getTag(), scriptObject(response, "HttpResponse"));
}

void HttpClient::refDestroyed(Ref* object)
{
    // During delivery the pair has already left the map. The response is only detached here,
    // because update still holds it and releases it.
    if (m_deliveredRequest && object == m_deliveredRequest) {
        m_deliveredRequest = nullptr;
        m_deliveredResponse->detachRequest();
        return;
    }
    for (auto it = m_inFlight.begin(); it != m_inFlight.end(); ++it) {
        if (it->second.request == object) {
            // Saved before the erase, which invalidates the iterator. The worker may still finish
            // the job, but update then finds no entry for its id and skips the result.
            HttpResponse* response = it->second.response;
            m_inFlight.erase(it);
            response->detachRequest();
            response->release();
            return;
        }
    }
}

} // namespace engine
