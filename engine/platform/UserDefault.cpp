#include "engine/platform/UserDefault.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

// The store is text: a header line, one "key=value" line per entry with '\\', '\n',
// '\r' and '=' escaped, and a trailer line with the entry count and a checksum of the
// lines before it ("end 3 0123456789abcdef"), so a truncated file, or one with a stray
// byte that would still parse (inside a key, say), is told apart from a complete one.
// Stores written before the checksum existed end with the count alone and are read.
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

// FNV-1a, 64 bits: catches any single changed byte, which is all it is for.
struct LineHash {
    std::uint64_t value = 14695981039346656037ull;
    void add(std::string_view line)
    {
        for (char c : line)
            step(static_cast<unsigned char>(c));
        step('\n');
    }
    void step(unsigned char c)
    {
        value ^= c;
        value *= 1099511628211ull;
    }
    std::string hex() const
    {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
        return text;
    }
};

// Tolerates what is unambiguous: CR LF line endings (a CR inside a key or value is
// always escaped, so a raw one can only be a line ending) and a trailer without its final
// newline. Anything else that does not match is refused whole, as one stray byte may sit
// inside any value.
bool parse(const std::string& content, std::map<std::string, std::string>& values)
{
    std::string_view rest(content);
    auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty())
            return false;
        std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            line = rest;
            rest = {};
        } else {
            line = rest.substr(0, end);
            rest.remove_prefix(end + 1);
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != kHeader)
        return false;
    LineHash hash;
    hash.add(line);
    std::size_t count = 0;
    while (nextLine(line)) {
        if (line.substr(0, kTrailer.size()) == kTrailer) {
            std::string_view fields = line.substr(kTrailer.size());
            std::size_t blank = fields.find(' ');
            std::string number(fields.substr(0, blank));
            if (blank != std::string_view::npos && fields.substr(blank + 1) != hash.hex())
                return false;
            if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
                return false;
            char* end = nullptr;
            unsigned long expected = std::strtoul(number.c_str(), &end, 10);
            return *end == 0 && expected == count && rest.empty();
        }
        hash.add(line);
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

enum class ReadResult { missing, unreadable, read };

ReadResult readStore(
    const std::string& path, std::string& content, std::map<std::string, std::string>& values)
{
    content.clear();
    values.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return ReadResult::missing;
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        content.append(block, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || !parse(content, values)) {
        values.clear();
        return ReadResult::unreadable;
    }
    return ReadResult::read;
}

// Writes content to path through a temporary file renamed over it, so path holds either
// its old bytes or all of the new ones, never a part.
bool replaceFile(const std::string& path, const std::string& content)
{
    std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        log("UserDefault: can not write %s", temporary.c_str());
        return false;
    }
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    ok = std::fflush(file) == 0 && ok;
    // On disk before the rename makes it the file.
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        log("UserDefault: can not write %s", path.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The rename itself reaches the disk only with its folder.
void syncFolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

std::string UserDefault::getBackupPath()
{
    return getStorePath() + ".bak";
}

void UserDefault::load()
{
    m_path = getStorePath();
    m_values.clear();
    m_goodContent.clear();
    m_unreadable = false;
    std::map<std::string, std::string> values;
    ReadResult main = readStore(m_path, m_goodContent, values);
    if (main == ReadResult::read) {
        m_values.swap(values);
        return;
    }
    if (main == ReadResult::unreadable)
        log("UserDefault: ignoring unreadable store %s", m_path.c_str());
    // The backup is the store as it was before the last flush: after a damaged store it
    // is the player's data one write old, after a missing one (a crash between the two
    // renames never leaves that, but a user may) still better than nothing.
    const std::string backup = getBackupPath();
    ReadResult old = readStore(backup, m_goodContent, values);
    if (old == ReadResult::read) {
        log("UserDefault: reading the backup store %s", backup.c_str());
        m_values.swap(values);
        return;
    }
    m_goodContent.clear();
    if (old == ReadResult::unreadable)
        log("UserDefault: ignoring unreadable store %s", backup.c_str());
    // Values were there but none can be trusted: callers must not read an absent key as
    // a fresh start.
    m_unreadable = main == ReadResult::unreadable || old == ReadResult::unreadable;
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
    LineHash hash;
    hash.add(kHeader);
    std::string line;
    for (const auto& entry : m_values) {
        line = escape(entry.first);
        line += '=';
        line += escape(entry.second);
        hash.add(line);
        content += line;
        content += '\n';
    }
    content += kTrailer;
    content += std::to_string(m_values.size());
    content += ' ';
    content += hash.hex();
    content += '\n';

    FileUtils::getInstance()->createDirectory(FileUtils::getInstance()->getWritablePath());
    // The last good store becomes the backup before the new one replaces it, so a store
    // damaged later (a bad sector, a stray write) costs at most the last flush.
    if (!m_goodContent.empty() && m_goodContent != content && !replaceFile(getBackupPath(), m_goodContent))
        return false;
    if (!replaceFile(m_path, content))
        return false;
    syncFolderOf(m_path);
    m_goodContent.swap(content);
    return true;
}

} // namespace engine
