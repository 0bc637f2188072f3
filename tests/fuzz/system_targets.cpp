/*
 * Throws arbitrary bytes at the JSON reader, the HTTP head parser, the chunked decoder and the zip
 * name check. JSON text must survive a second read, chunked output must not depend on how the
 * bytes were split, and an accepted zip name is tested again by separate rules. The head target
 * checks no result and only exercises the parser. A broken rule traps, which the fuzzer reports as
 * a crash.
 */
#include "fuzz/FuzzTargets.h"

#include "engine/base/Log.h"
#include "ext/download/ZipEntryName.h"
#include "net/ChunkedDecoder.h"
#include "net/util_httpClient.h"
#include "util/util_json.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fuzz {

namespace {

void quiet()
{
    // A function-local static is initialised once, so only the first call in the process switches
    // the log off.
    static bool s_once = [] {
        engine::setLogToStderr(false);
        return true;
    }();
    (void)s_once;
}

// Feeds the head through the client's own parser, in the pieces a socket might give.
class HeadReader : public util_httpClient {
public:
    bool feed(const char* data, int length)
    {
        setReceived(data, length);
        return opHttpHead();
    }
};

void walk(util_json* node, int depth)
{
    // Depths 0 to 40 and at most 64 children a node are visited, which bounds the work on deep or
    // wide documents.
    if (!node || depth > 40)
        return;
    (void)node->toStr();
    (void)node->toInt();
    (void)node->toFloat();
    (void)node->getKey();
    const int count = node->getNodeCount();
    for (int i = 0; i < count && i < 64; ++i)
        walk(node->getNodeAt(i), depth + 1);
    (void)node->getNodeWithKey("a");
}

} // namespace

int jsonDocument(const std::uint8_t* data, std::size_t size)
{
    quiet();
    util_json document;
    document.init(reinterpret_cast<const char*>(data), size);
    walk(&document, 0);
    const std::string text = document.getFormatBuffer();
    // What is written reads back to the same text.
    util_json again;
    again.init(text.c_str(), text.size());
    if (!text.empty() && again.getFormatBuffer() != text)
        __builtin_trap();
    util_json copy(&document);
    document.addJson("k", &copy);
    return 0;
}

int httpResponseHead(const std::uint8_t* data, std::size_t size)
{
    quiet();
    HeadReader reader;
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    // The first byte says where the head is cut into two reads.
    const std::size_t cut = 1 + data[0] % size;
    // What a piece holds beyond the buffer size is dropped, not fed later.
    const auto limit = static_cast<std::size_t>(util_httpClient::kBufferSize);
    // With size 10 and a first byte of 13, cut is 1 + 3 = 4: bytes 1 to 3 go first, then 4 to 9 if
    // feed returned false.
    const bool whole = reader.feed(text + 1, static_cast<int>(std::min(cut - 1, limit)));
    if (!whole && cut < size)
        reader.feed(text + cut, static_cast<int>(std::min(size - cut, limit)));
    (void)reader.getStatus();
    (void)reader.findHeader("Content-Length");
    return 0;
}

int chunkedBody(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    // Whole and in pieces of 7 bytes, the decoder must agree.
    ChunkedDecoder whole, pieces;
    std::string a, b;
    const bool wholeOk = whole.feed(text, size, a);
    for (std::size_t at = 0; at < size; at += 7)
        pieces.feed(text + at, std::min<std::size_t>(7, size - at), b);
    // pieces is still fed after a failure, so a failed decoder must not add output that whole
    // lacks.
    if (wholeOk == pieces.failed() || a != b || whole.done() != pieces.done())
        __builtin_trap();
    return 0;
}

int zipEntryName(const std::uint8_t* data, std::size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    if (download::isEntryNameInsideFolder(name)) {
        // An accepted name never climbs out: no ".." segment, not absolute.
        if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
            __builtin_trap();
        std::size_t start = 0;
        while (start <= name.size()) {
            std::size_t end = name.find_first_of("/\\", start);
            if (end == std::string::npos)
                end = name.size();
            // Whole segments are compared: "a..b" passes, while "a/.." traps on the segment at 2.
            if (name.compare(start, end - start, "..") == 0)
                __builtin_trap();
            start = end + 1;
        }
    }
    return 0;
}

} // namespace fuzz
