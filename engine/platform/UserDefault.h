#pragma once

#include <map>
#include <string>

namespace engine {

// Persistent key-value store in FileUtils' writable path ("UserDefault.store"). Values
// live in memory and reach the disk on flush(), which writes a temporary file and
// renames it over the store, so a crash mid-write leaves the previous store intact; the
// store as it was before the flush is kept the same way in getBackupPath(). A store that
// cannot be parsed (corrupt or truncated) is logged and the backup is read instead; when
// neither can be read the values are empty and isUnreadable() says so.
// Main thread only.
class UserDefault {
public:
    static UserDefault* getInstance();
    // Drops the singleton without writing; the next getInstance reads the file again.
    static void purge();
    static const char* fileName() { return "UserDefault.store"; }
    static std::string getStorePath();
    static std::string getBackupPath();

    // Defaults when absent: "", 0, false, 0.
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = {}) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.f) const;
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0) const;

    void setStringForKey(const std::string& key, const std::string& value);
    void setIntegerForKey(const std::string& key, int value);
    void setBoolForKey(const std::string& key, bool value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void removeKey(const std::string& key);

    // False (and logged) when the file cannot be written; the memory copy is kept.
    bool flush();

    // True when a store was on disk but neither it nor its backup could be read: an
    // absent key then says nothing about what was stored.
    bool isUnreadable() const { return m_unreadable; }

private:
    UserDefault() = default;
    void load();
    const std::string* find(const std::string& key) const;

    std::map<std::string, std::string> m_values;
    std::string m_path;
    std::string m_goodContent; // the bytes of the store last read or written whole
    bool m_unreadable = false;
};

} // namespace engine
