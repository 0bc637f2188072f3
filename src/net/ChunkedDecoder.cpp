/*
 * Strips the chunked framing from a body with a state machine that keeps its place between calls,
 * so a piece may end anywhere, even between a CR and its LF. feed copies chunk data in blocks and
 * reads the framing byte by byte; a full size line goes to endSizeLine, which picks the next
 * state. For "3\r\nabc\r\n0\r\n\r\n" it appends "abc" and ends in Done.
 */
#include "net/ChunkedDecoder.h"

#include <algorithm>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ChunkedDecoder::endSizeLine()
{
    // The line is hex digits, then optional blanks and ";extensions", which are ignored.
    std::uint64_t size = 0;
    std::size_t i = 0;
    for (; i < m_line.size(); ++i) {
        int digit = hexValue(m_line[i]);
        if (digit < 0)
            break;
        // Tested before multiplying: a size of 2^58 or more would reach 2^62 with another digit.
        // "1A" gives 1 * 16 + 10 = 26.
        if (size >> 58)
            return false; // past 62 bits: no real body is that large
        size = size * 16 + static_cast<std::uint64_t>(digit);
    }
    // Without this test an empty line would leave the size at 0 and pass for the last chunk.
    if (i == 0)
        return false;
    while (i < m_line.size() && (m_line[i] == ' ' || m_line[i] == '\t'))
        ++i;
    if (i < m_line.size() && m_line[i] != ';')
        return false;
    // The trailer shares m_line, and an empty line there ends the body, so no size text may be
    // left in it.
    m_line.clear();
    m_left = size;
    m_state = size == 0 ? State::Trailer : State::Data;
    return true;
}

bool ChunkedDecoder::feed(const char* data, std::size_t length, std::string& out)
{
    std::size_t i = 0;
    while (i < length) {
        switch (m_state) {
        case State::Data: {
            // m_left is above 0 in this state, so each pass moves forward. The minimum is taken in
            // 64 bits because a chunk size may exceed what size_t holds.
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, length - i));
            out.append(data + i, take);
            i += take;
            m_left -= take;
            if (m_left == 0)
                m_state = State::DataCr;
            break;
        }
        case State::DataCr:
            if (data[i++] != '\r') {
                m_state = State::Failed;
                return false;
            }
            m_state = State::DataLf;
            break;
        case State::DataLf:
            if (data[i++] != '\n') {
                m_state = State::Failed;
                return false;
            }
            m_state = State::SizeLine;
            break;
        case State::SizeLine:
        case State::Trailer: {
            const char c = data[i++];
            if (c == '\n') {
                // Lines end with CR LF; a bare LF is taken too, as most clients do.
                if (!m_line.empty() && m_line.back() == '\r')
                    m_line.pop_back();
                if (m_state == State::SizeLine) {
                    if (!endSizeLine()) {
                        m_state = State::Failed;
                        return false;
                    }
                } else if (m_line.empty()) {
                    m_state = State::Done;
                } else {
                    m_line.clear(); // a trailer field: not used
                }
                break;
            }
            if (m_line.size() >= kMaxLineBytes) {
                m_state = State::Failed;
                return false;
            }
            m_line += c;
            break;
        }
        case State::Done:
            return true; // bytes after the body are not part of it
        case State::Failed:
            return false;
        }
    }
    // With length 0 the loop does not run, and an earlier failure must still be reported.
    return m_state != State::Failed;
}
