/*
 * Installs a log sink that appends each line to a locked vector and hands out copies of that
 * vector, so lines may arrive from other threads while a test looks at them.
 */
#pragma once

#include "engine/base/Log.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// Collects every engine log line while it lives, so a test can assert exact texts.
class LogCapture {
public:
    LogCapture()
    {
        engine::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    // The sink holds this, so it is taken out before the members go. An earlier sink is not put
    // back.
    ~LogCapture() { engine::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    bool contains(const std::string& line) const
    {
        // Searches a copy from lines(), which takes the lock itself; holding m_mutex here would
        // lock it twice.
        auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    bool containsSubstring(const std::string& text) const
    {
        for (const auto& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace testsupport
