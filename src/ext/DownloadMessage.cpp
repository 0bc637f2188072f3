/*
 * Deletes a success message's response; the other payloads own nothing.
 */
#include "ext/DownloadMessage.h"

#include "ext/DownloadResponse.h"

_Message::~_Message()
{
    if (auto* success = std::get_if<SuccessPayload>(&payload))
        delete success->response;
}
