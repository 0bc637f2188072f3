/*
 * Formats a message into one line, then writes it to standard error and the optional sink under a
 * shared mutex. Formatting happens before the lock is taken, so threads wait on each other only
 * for the output.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {
std::mutex& logMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}
LogSink s_sink;
bool s_toStderr = true;
}

void setLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(logMutex());
    s_sink = std::move(sink);
}

void setLogToStderr(bool enabled)
{
    std::lock_guard<std::mutex> lock(logMutex());
    s_toStderr = enabled;
}

void log(const char* format, ...)
{
    char small[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string line;
    if (length < 0) {
        // On a formatting error the raw format string is logged instead.
        line = format;
    } else if (static_cast<size_t>(length) < sizeof small) {
        line.assign(small, static_cast<size_t>(length));
    } else {
        // The length leaves out the terminator: 1023 characters still fit in small, while 1024
        // take this path with 1025 bytes.
        std::vector<char> big(static_cast<size_t>(length) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        line.assign(big.data(), static_cast<size_t>(length));
    }
    va_end(copy);

    std::lock_guard<std::mutex> lock(logMutex());
    if (s_toStderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (s_sink)
        s_sink(line);
}

} // namespace engine
