#pragma once

#include "engine/base/Ref.h"
#include "engine/script/ScriptHandler.h"

#include <string>
#include <vector>

namespace engine {

class HttpClient;
class HttpResponse;

// A native completion target's member function, called on the main thread.
using SEL_HttpResponse = void (Ref::*)(HttpClient* client, HttpResponse* response);

} // namespace engine

#define httpresponse_selector(SELECTOR) static_cast<engine::SEL_HttpResponse>(&SELECTOR)

namespace engine {

// The string and byte lists of the HTTP classes, as scripts see them.
using StringList = std::vector<std::string>;
using ByteList = std::vector<char>;

// What to fetch: type, URL, body bytes, extra header lines, and who hears of the
// response (a native target, else the script handler). HttpClient::send copies what the
// transfer needs, so the request may change after send without affecting it.
// Main thread only.
class HttpRequest : public Ref {
public:
    enum HttpRequestType {
        kHttpGet = 0,
        kHttpPost = 1,
        kHttpUnkown = 4,
    };

    HttpRequest() = default;
    // Releases the script handler and the native target.
    ~HttpRequest() override;

    void setRequestType(int type) { m_requestType = type; }
    int getRequestType() const { return m_requestType; }
    void setUrl(const char* url) { m_url = url ? url : ""; }
    const char* getUrl() const { return m_url.c_str(); }
    // Copies exactly length bytes, zero bytes included.
    void setRequestData(const char* data, unsigned length);
    // The bytes, followed by a zero byte that is not counted.
    const char* getRequestData() const { return m_requestData.c_str(); }
    int getRequestDataSize() const { return static_cast<int>(m_requestData.size()); }
    void setTag(const char* tag) { m_tag = tag ? tag : ""; }
    const char* getTag() const { return m_tag.c_str(); }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    // Extra header lines, each "Name: value".
    void setHeaders(const StringList& headers) { m_headers = headers; }
    StringList getHeaders() const { return m_headers; }

    // The target is retained until the request dies or another target is set.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector);
    Ref* getTarget() const { return m_target; }
    SEL_HttpResponse getSelector() const { return m_selector; }

    // Registering releases the previous handler; 0 means none.
    void registerScriptTapHandler(int handler);
    void unregisterScriptTapHandler();
    int getScriptTapHandler() const { return m_scriptTapHandler.id(); }
    const ScriptHandler& scriptTapHandler() const { return m_scriptTapHandler; }

private:
    int m_requestType = kHttpUnkown;
    std::string m_url;
    std::string m_requestData;
    std::string m_tag;
    void* m_userData = nullptr;
    StringList m_headers;
    Ref* m_target = nullptr;
    SEL_HttpResponse m_selector = nullptr;
    ScriptHandler m_scriptTapHandler;
};

} // namespace engine
