/*
 * Serves an array of headers to a hosted UnfoldList by acting as its data source. init stores the
 * array and then builds the list, which calls back for its headers during that construction. The
 * destructor detaches the list from this source before it takes the headers apart and releases the
 * array.
 */
#include "ext/UnfoldListExt.h"

#include "engine/base/Array.h"
#include "engine/script/ScriptHandler.h"
#include "ext/UnfoldList.h"
#include "ext/UnfoldListItem.h"

using namespace engine;

UnfoldListExt::~UnfoldListExt()
{
    // A list kept alive past the wrapper (a handler running) must not ask it again.
    if (m_list)
        m_list->setDataSource(nullptr);
    if (m_headers) {
        for (Ref* object : *m_headers) {
            auto* header = dynamic_cast<UnfoldListItem*>(object);
            if (!header)
                continue;
            // A header serves one wrapper: if something else still holds it, it comes out of here
            // without its face and sub-items.
            header->removeAllChildrenWithCleanup(true);
            header->removeFromParentAndCleanup(true);
        }
        m_headers->release();
    }
}

UnfoldListExt* UnfoldListExt::create(
    const char* name, float gap, Array* headers, Size size, int clickHandler, bool animate)
{
    auto* wrapper = new UnfoldListExt();
    if (!wrapper->init(name, gap, headers, size, clickHandler, animate)) {
        delete wrapper;
        return nullptr;
    }
    wrapper->autorelease();
    return wrapper;
}

bool UnfoldListExt::init(
    const char* name, float gap, Array* headers, Size size, int clickHandler, bool animate)
{
    if (m_list) {
        // Initialised once; a second call must not leak the handler it is given.
        ScriptHandler(clickHandler).reset();
        return false;
    }
    // Retained before the old array is released, so the same array passed again after a failed
    // init stays alive.
    if (headers)
        headers->retain();
    if (m_headers)
        m_headers->release();
    // Must be set before the list is created, because the list asks for its headers while it
    // initialises.
    m_headers = headers;
    m_list = UnfoldList::create(this, name, gap, size, clickHandler, animate);
    if (!m_list)
        return false;
    m_list->setAnchorPoint(Point(0.5f, 0.5f));
    const Size& listSize = m_list->getContentSize();
    // A 400 by 600 list anchored at its middle goes to (200, 300), which covers the wrapper's own
    // area exactly.
    m_list->setPosition(Point(listSize.width * 0.5f, listSize.height * 0.5f));
    setContentSize(listSize);
    setAnchorPoint(m_list->getAnchorPoint());
    addChild(m_list);
    return true;
}

UnfoldListItem* UnfoldListExt::UnfoldListItemAtIndex(UnfoldList*, unsigned index)
{
    if (!m_headers || index >= m_headers->count())
        return nullptr;
    // Scripts fill the array: anything but a header is not one of the list's.
    return dynamic_cast<UnfoldListItem*>(m_headers->objectAtIndex(index));
}

unsigned UnfoldListExt::numberOfItemsInUnfoldList(UnfoldList*)
{
    return m_headers ? m_headers->count() : 0;
}

void UnfoldListExt::setAniMove(bool animate)
{
    if (m_list)
        m_list->setAniMove(animate);
}
