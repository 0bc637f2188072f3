#pragma once

#include <functional>
#include <string>

namespace engine {

// The engine's printf-style log: one line to standard error per call. Safe to call from
// any thread; UTF-8 passes through unchanged.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every logged line (without its newline) also goes to the sink when one is set. Tests
// use it to assert exact log texts. The sink runs on the logging thread, under the log's
// own lock, so it must not log.
using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink);

// Standard error output can be silenced (the sink still receives every line).
void setLogToStderr(bool enabled);

} // namespace engine
