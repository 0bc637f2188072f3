#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Decodes an HTTP/1.1 chunked body as it arrives, in pieces of any size: chunk-size lines
// (hex, with optional ";extension"), the chunk data, its CR LF, and after the last chunk
// the trailer lines up to the blank line. A size line longer than kMaxLineBytes, a size
// that does not fit 62 bits, or any framing byte out of place is an error, and nothing
// more is decoded.
class ChunkedDecoder {
public:
    static constexpr std::size_t kMaxLineBytes = 4096;

    // Appends the body bytes in data to out; false once the framing is broken.
    bool feed(const char* data, std::size_t length, std::string& out);
    // The last chunk and its trailer have been read: the body is complete.
    bool done() const { return m_state == State::Done; }
    bool failed() const { return m_state == State::Failed; }

private:
    enum class State { SizeLine, Data, DataCr, DataLf, Trailer, Done, Failed };
    bool endSizeLine();

    State m_state = State::SizeLine;
    std::string m_line; // the size or trailer line so far, without its CR LF
    std::uint64_t m_left = 0; // data bytes left in the current chunk
};
