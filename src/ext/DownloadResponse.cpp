/*
 * Keeps one reference to its request from construction to destruction; a null request is accepted.
 */
#include "ext/DownloadResponse.h"

#include "ext/DownloadRequest.h"

DownloadResponse::DownloadResponse(DownloadRequest* request)
    : m_request(request)
{
    if (m_request)
        m_request->retain();
}

DownloadResponse::~DownloadResponse()
{
    if (m_request)
        m_request->release();
}
