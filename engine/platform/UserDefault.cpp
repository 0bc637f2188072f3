#include "engine/platform/UserDefault.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace engine {

// The store is text: a header line, one "key=value" line per entry with '\\', '\n',
// '\r' and '=' escaped, and a trailer line with the entry count, so a truncated file is
// told apart from a complete one.
namespace {
UserDefault* s_instance = nullptr;
constexpr std::string_view kHeader = "courtside-userdefault 1";
constexpr std::string_view kTrailer = "end ";

std::string escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '=':
            out += "\\e";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

bool unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'e':
            out += '=';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool parse(const std::string& content, std::map<std::string, std::string>& values)
{
    std::string_view rest(content);
    auto nextLine = [&rest](std::string_view& line) {
        std::size_t end = rest.find('\n');
        if (end == std::string_view::npos)
            return false; // every line, the trailer included, ends with a newline
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader)
        return false;
    std::size_t count = 0;
    while (nextLine(line)) {
        if (line.substr(0, kTrailer.size()) == kTrailer) {
            std::string number(line.substr(kTrailer.size()));
            char* end = nullptr;
            unsigned long expected = std::strtoul(number.c_str(), &end, 10);
            return !number.empty() && *end == 0 && expected == count && rest.empty();
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return false;
        std::string key, value;
        if (!unescape(line.substr(0, equals), key) || !unescape(line.substr(equals + 1), value))
            return false;
        values[key] = value;
        ++count;
    }
    return false;
}
}

UserDefault* UserDefault::getInstance()
{
    if (!s_instance) {
        s_instance = new UserDefault();
        s_instance->load();
    }
    return s_instance;
}

void UserDefault::purge()
{
    delete s_instance;
    s_instance = nullptr;
}

std::string UserDefault::getStorePath()
{
    return FileUtils::getInstance()->getWritablePath() + fileName();
}

void UserDefault::load()
{
    m_path = getStorePath();
    m_values.clear();
    std::FILE* file = std::fopen(m_path.c_str(), "rb");
    if (!file)
        return; // no store yet
    std::string content;
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        content.append(block, got);
    std::fclose(file);
    std::map<std::string, std::string> values;
    if (!parse(content, values)) {
        log("UserDefault: ignoring unreadable store %s", m_path.c_str());
        return;
    }
    m_values.swap(values);
}

const std::string* UserDefault::find(const std::string& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const
{
    const std::string* value = find(key);
    return value ? *value : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const
{
    const std::string* value = find(key);
    return value ? static_cast<int>(std::strtol(value->c_str(), nullptr, 10)) : defaultValue;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const
{
    const std::string* value = find(key);
    return value ? *value == "true" : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const
{
    const std::string* value = find(key);
    return value ? std::strtof(value->c_str(), nullptr) : defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) const
{
    const std::string* value = find(key);
    return value ? std::strtod(value->c_str(), nullptr) : defaultValue;
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value)
{
    m_values[key] = value;
}

void UserDefault::setIntegerForKey(const std::string& key, int value)
{
    m_values[key] = std::to_string(value);
}

void UserDefault::setBoolForKey(const std::string& key, bool value)
{
    m_values[key] = value ? "true" : "false";
}

void UserDefault::setFloatForKey(const std::string& key, float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    m_values[key] = text;
}

void UserDefault::setDoubleForKey(const std::string& key, double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    m_values[key] = text;
}

void UserDefault::removeKey(const std::string& key)
{
    m_values.erase(key);
}

bool UserDefault::flush()
{
    std::string content(kHeader);
    content += '\n';
    for (const auto& entry : m_values) {
        content += escape(entry.first);
        content += '=';
        content += escape(entry.second);
        content += '\n';
    }
    content += kTrailer;
    content += std::to_string(m_values.size());
    content += '\n';

    FileUtils::getInstance()->createDirectory(FileUtils::getInstance()->getWritablePath());
    std::string temporary = m_path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        log("UserDefault: can not write %s", temporary.c_str());
        return false;
    }
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    ok = std::fflush(file) == 0 && ok;
    // On disk before the rename makes it the store.
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), m_path.c_str()) != 0) {
        log("UserDefault: can not write %s", m_path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace engine
