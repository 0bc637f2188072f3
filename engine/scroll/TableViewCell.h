#pragma once

#include "engine/base/SortedArray.h"
#include "engine/scene/Node.h"

namespace engine {

// One cell of a table view: a plain node that remembers which index of the table it
// shows. Table views keep the cells they show in a SortedArray, so the cell's object ID
// is its index itself (setObjectID and setIdx are one value); reset() marks the cell
// free for reuse with the invalid index. Scripts see the invalid index as 4294967295.
class TableViewCell : public Node, public SortableObject {
public:
    static constexpr unsigned kInvalidIndex = SortedArray::kNotFound;

    TableViewCell() = default;
    static TableViewCell* create();

    unsigned getIdx() const { return m_index; }
    void setIdx(unsigned index) { m_index = index; }
    bool hasValidIdx() const { return m_index != kInvalidIndex; }
    // Back to the invalid index (the cell is no longer shown).
    void reset() { m_index = kInvalidIndex; }

    void setObjectID(unsigned id) override { m_index = id; }
    unsigned getObjectID() const override { return m_index; }

private:
    unsigned m_index = kInvalidIndex;
};

} // namespace engine
