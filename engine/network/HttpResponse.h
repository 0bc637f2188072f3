#pragma once

#include "engine/base/Ref.h"
#include "engine/network/HttpRequest.h"

#include <string>

namespace engine {

// The outcome of one request: succeeded (the transfer completed with a 2xx status), the
// status code (0 when no response came), every body byte and, on failure, the transfer's
// error text. Retains its request. Main thread only.
class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return m_request; }
    bool isSucceed() const { return m_succeed; }
    // Every byte of the body.
    const ByteList& getResponseData() const { return m_responseData; }
    ByteList* getResponseDataPointer() { return &m_responseData; }
    // The body as text, up to its first zero byte.
    std::string getResponseDataBuffer() const;
    int getResponseCode() const { return m_responseCode; }
    const char* getErrorBuffer() const { return m_errorBuffer.c_str(); }

    void setSucceed(bool succeed) { m_succeed = succeed; }
    void setResponseData(const ByteList& data) { m_responseData = data; }
    void setResponseData(ByteList&& data) { m_responseData = std::move(data); }
    void setResponseCode(int code) { m_responseCode = code; }
    void setErrorBuffer(const char* text) { m_errorBuffer = text ? text : ""; }

    // For the client, when the request was destroyed under it: the response then holds
    // no request.
    void detachRequest() { m_request = nullptr; }

private:
    HttpRequest* m_request;
    bool m_succeed = false;
    ByteList m_responseData;
    int m_responseCode = 0;
    std::string m_errorBuffer;
};

} // namespace engine
