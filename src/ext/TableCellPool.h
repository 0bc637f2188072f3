#pragma once

#include "engine/base/SortedArray.h"
#include "engine/scroll/TableViewCell.h"

#include <vector>

namespace engine {
class Node;
}

// The cells of one table: those in use, sorted by index (the index set of the table is
// this array's keys, so the two can never disagree), and the free cells kept for the
// cell source to reuse. Both hold a reference on each cell. Shared by TableView and
// BSTableView, which only decide which indices to show and where.
//
// The free list is bounded (kMinFreeLimit, or twice the cells in use when that is more),
// oldest dropped first: a cell source that never calls dequeueCell would otherwise make
// every recycled cell live on for the whole scroll.
// Main thread only.
class TableCellPool {
public:
    static constexpr unsigned kMinFreeLimit = 32;

    // owner names the table in log lines.
    explicit TableCellPool(const char* owner);
    ~TableCellPool();
    TableCellPool(const TableCellPool&) = delete;
    TableCellPool& operator=(const TableCellPool&) = delete;

    unsigned inUseCount() const { return m_inUse->count(); }
    size_t freeCount() const { return m_free.size(); }
    // The cell in use with that index, or null.
    engine::TableViewCell* shown(unsigned index) const;
    bool isShown(unsigned index) const { return shown(index) != nullptr; }
    engine::TableViewCell* firstInUse() const;
    engine::TableViewCell* lastInUse() const;
    // In index order; null past the end.
    engine::TableViewCell* inUseAt(unsigned position) const;

    // Moves a cell in use out of sight: into the free cells, out of the in-use array,
    // index reset, removed from container (with cleanup) when it is its child.
    void recycle(engine::TableViewCell* cell, engine::Node* container);
    // The oldest free cell, autoreleased and no longer in the free list, or null.
    engine::TableViewCell* dequeue();

    // Whether a cell the cell source gave for index may be shown. Refused when it is null
    // (the handler call logs that), and with a log line when it is shown at another
    // index or the child of a node other than container. A cell still in the free list is taken out of it
    // (else a later dequeue would hand out a cell in use).
    bool accept(engine::TableViewCell* cell, unsigned index, engine::Node* container);
    // Makes the cell a child of container (unless it is one) and puts it in use under
    // its current index.
    void place(engine::TableViewCell* cell, engine::Node* container);

    // The cells in use as they are now, each retained until the snapshot goes: loops
    // that call handlers walk this, not the live array.
    class Snapshot {
    public:
        explicit Snapshot(const TableCellPool& pool);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        const std::vector<engine::TableViewCell*>& cells() const { return m_cells; }

    private:
        std::vector<engine::TableViewCell*> m_cells;
    };

private:
    void trimFree();

    const char* m_owner;
    engine::SortedArray* m_inUse;
    std::vector<engine::TableViewCell*> m_free; // oldest first, each retained
};
