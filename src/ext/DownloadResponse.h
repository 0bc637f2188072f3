#pragma once

#include "engine/base/Ref.h"

#include <string>

class DownloadRequest;

// The outcome of one finished download. Retains its request. The download worker makes
// one for every success and hands it to the main thread, which deletes it after the
// script has been told.
class DownloadResponse : public engine::Ref {
public:
    explicit DownloadResponse(DownloadRequest* request);
    ~DownloadResponse() override;

    DownloadRequest* getDownloadRequest() const { return m_request; }
    bool isSucceed() const { return m_succeed; }
    int getResponseCode() const { return m_responseCode; }
    const char* getErrorBuffer() const { return m_errorBuffer.c_str(); }
    void setSucceed(bool succeed) { m_succeed = succeed; }
    void setResponseCode(int code) { m_responseCode = code; }
    void setErrorBuffer(const char* text) { m_errorBuffer = text ? text : ""; }

private:
    DownloadRequest* m_request;
    bool m_succeed = false;
    int m_responseCode = 0;
    std::string m_errorBuffer;
};
