/*
 * Holds a reference to its request for the response's lifetime, unless detached, and converts the
 * body to text.
 */
#include "engine/network/HttpResponse.h"

#include <cstring>

namespace engine {

HttpResponse::HttpResponse(HttpRequest* request)
    : m_request(request)
{
    if (m_request)
        m_request->retain();
}

HttpResponse::~HttpResponse()
{
    if (m_request)
        m_request->release();
}

std::string HttpResponse::getResponseDataBuffer() const
{
    const char* data = m_responseData.data();
    const size_t size = m_responseData.size();
    // An empty vector's data may be null, so memchr is skipped for it.
    const void* zero = size ? std::memchr(data, 0, size) : nullptr;
    return std::string(data, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data) : size);
}

} // namespace engine
