/*
 * Shares parsed tag lists through a map keyed by the path as given. A lookup leaves the count
 * alone, so a user of the record pairs its own retain with release.
 */
#include "vuRori/SuperAnim.h"

#include "vuRori/vurori_tag_factory.h"

#include "engine/platform/FileUtils.h"

std::map<std::string, SuperAnim*> iSuperAnimMap;

SuperAnim* SuperAnim::create(const char* path)
{
    if (!path)
        return nullptr;
    auto found = iSuperAnimMap.find(path);
    if (found != iSuperAnimMap.end() && found->second)
        return found->second;
    auto* record = new SuperAnim();
    if (!record->init(path)) {
        delete record;
        return nullptr;
    }
    iSuperAnimMap[path] = record;
    return record;
}

bool SuperAnim::init(const char* path)
{
    std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(path);
    m_tagList = vurori_tag_factory::createTagList(fullPath.c_str());
    if (!m_tagList)
        return false;
    m_path = path;
    return true;
}

SuperAnim::~SuperAnim()
{
    vurori_deleteTagList(m_tagList);
}

void SuperAnim::release()
{
    if (--m_count > 0)
        return;
    auto found = iSuperAnimMap.find(m_path);
    // Erases the entry only if it still points here; another record under the same path stays.
    if (found != iSuperAnimMap.end() && found->second == this)
        iSuperAnimMap.erase(found);
    delete this;
}

void SuperAnim::removeUnusing()
{
    for (auto& entry : iSuperAnimMap) {
        SuperAnim* record = entry.second;
        if (record && record->m_count <= 1) {
            // Nulled rather than erased, which keeps the loop's iterator valid; create treats null
            // as a miss and refills the entry.
            entry.second = nullptr;
            delete record;
        }
    }
}
