/*
 * Holds a request's script handler, tests its path and copies its plain fields for the worker.
 */
#include "ext/DownloadRequest.h"

DownloadRequest::~DownloadRequest() = default;

void DownloadRequest::registerScriptTapHandler(int handler)
{
    m_scriptTapHandler.set(handler);
}

void DownloadRequest::unregisterScriptTapHandler()
{
    m_scriptTapHandler.reset();
}

bool DownloadRequest::isZipPath(const std::string& path)
{
    // The size test guards the subtraction, which would wrap on a shorter path: "a.zip" passes,
    // ".zip" alone fails.
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".zip") == 0;
}

bool DownloadRequest::isZip() const
{
    return isZipPath(m_savePath);
}

DownloadRequest* DownloadRequest::cloneForWorker() const
{
    auto* copy = new DownloadRequest();
    copy->m_url = m_url;
    copy->m_savePath = m_savePath;
    copy->m_tag = m_tag;
    copy->m_userData = m_userData;
    copy->m_needRequestLength = m_needRequestLength;
    return copy;
}
