#pragma once

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"
#include "ext/UnfoldListDataSource.h"

namespace engine {
class Array;
}

class UnfoldList;

// The script-facing unfolding list: serves an array of headers (UnfoldListItem) to the
// UnfoldList it hosts, centred on itself. Entries of the array that are not headers are
// left out. The array is retained while the wrapper lives. Main thread only.
class UnfoldListExt : public engine::Node, public UnfoldListDataSource {
public:
    UnfoldListExt() = default;
    ~UnfoldListExt() override;

    // Null when initialisation fails. clickHandler is adopted either way.
    static UnfoldListExt* create(const char* name, float gap, engine::Array* headers, engine::Size size,
        int clickHandler, bool animate);
    bool init(const char* name, float gap, engine::Array* headers, engine::Size size, int clickHandler,
        bool animate);
    using engine::Node::init;

    UnfoldListItem* UnfoldListItemAtIndex(UnfoldList* list, unsigned index) override;
    unsigned numberOfItemsInUnfoldList(UnfoldList* list) override;
    void setAniMove(bool animate);

    UnfoldList* getList() const { return m_list; }

private:
    engine::Array* m_headers = nullptr; // retained
    UnfoldList* m_list = nullptr; // a child
};
