#pragma once

#include "vuRori/vurori_tag.h"

#include <map>
#include <string>

// One parsed animation file shared by every node that plays it, counted by hand: 1 for
// the cache itself plus 1 per node. Main thread only.
class SuperAnim {
public:
    // The cached record for path, or a new one with count 1; null when the file cannot be
    // read as a tag list. Finding a record never adds to its count.
    static SuperAnim* create(const char* path);
    // Drops every record that no node uses (count 1 or less); the map keeps the entries
    // with no record.
    static void removeUnusing();

    void retain() { ++m_count; }
    void release();

    vurori_tag* getTagList() const { return m_tagList; }
    const std::string& getPath() const { return m_path; }
    int getReferenceCount() const { return m_count; }

    ~SuperAnim();

private:
    SuperAnim() = default;
    SuperAnim(const SuperAnim&) = delete;
    SuperAnim& operator=(const SuperAnim&) = delete;
    bool init(const char* path);

    vurori_tag* m_tagList = nullptr;
    std::string m_path;
    int m_count = 1;
};

// Path as the caller gave it -> record; an entry may hold null after a purge.
extern std::map<std::string, SuperAnim*> iSuperAnimMap;
