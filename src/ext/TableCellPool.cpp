/*
 * Keeps a table's cells in two lists that each hold a reference: one sorted by index for the cells
 * in use, one oldest first for the cells waiting to be reused. A cell goes round in a loop:
 * recycle frees it, dequeue hands it out, accept checks what the cell source gave back and place
 * puts it in use. The caller sets the cell's index between accept and place, because the sorted
 * array files the cell under it.
 */
#include "ext/TableCellPool.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <algorithm>

using namespace engine;

namespace {
TableViewCell* asCell(SortableObject* object)
{
    // Unchecked, but it holds: place is the one method that inserts into the array, and it takes a
    // TableViewCell.
    return static_cast<TableViewCell*>(object);
}
}

TableCellPool::TableCellPool(const char* owner)
    : m_owner(owner)
    , m_inUse(new SortedArray())
{
}

TableCellPool::~TableCellPool()
{
    m_inUse->release();
    // Gives back the reference that recycle took for each free cell.
    for (TableViewCell* cell : m_free)
        cell->release();
}

TableViewCell* TableCellPool::shown(unsigned index) const
{
    if (index == TableViewCell::kInvalidIndex)
        return nullptr;
    SortableObject* object = m_inUse->objectWithObjectID(index);
    return object ? asCell(object) : nullptr;
}

TableViewCell* TableCellPool::firstInUse() const
{
    SortableObject* object = m_inUse->firstObject();
    return object ? asCell(object) : nullptr;
}

TableViewCell* TableCellPool::lastInUse() const
{
    SortableObject* object = m_inUse->lastObject();
    return object ? asCell(object) : nullptr;
}

TableViewCell* TableCellPool::inUseAt(unsigned position) const
{
    SortableObject* object = m_inUse->objectAtIndex(position);
    return object ? asCell(object) : nullptr;
}

void TableCellPool::recycle(TableViewCell* cell, Node* container)
{
    if (!cell)
        return;
    // Into the free list before it leaves the in-use array: that array may hold the last
    // reference.
    cell->retain();
    m_free.push_back(cell);
    m_inUse->removeSortedObject(cell);
    // The array is sorted by index, so the cell has to leave it before the index is cleared.
    cell->reset();
    if (container && cell->getParent() == container)
        container->removeChild(cell, true);
    trimFree();
}

TableViewCell* TableCellPool::dequeue()
{
    if (m_free.empty())
        return nullptr;
    TableViewCell* cell = m_free.front();
    m_free.erase(m_free.begin());
    // The list's reference becomes the pool's autorelease: the cell lives until the
    // caller keeps it or the frame ends.
    cell->autorelease();
    return cell;
}

bool TableCellPool::accept(TableViewCell* cell, unsigned index, Node* container)
{
    // No cell: the script handler call has logged why (an error, nil, a wrong type).
    if (!cell)
        return false;
    // A cell in use may come back for its own index: the one shown at 5 is fine for 5 but not for
    // 7.
    if (m_inUse->indexOfSortedObject(cell) != SortedArray::kNotFound && cell->getIdx() != index) {
        log("%s: the cell source gave the cell shown at index %u for index %u; skipped", m_owner,
            cell->getIdx(), index);
        return false;
    }
    if (cell->getParent() && cell->getParent() != container) {
        log("%s: the cell source gave a cell that belongs to another node for index %u; skipped", m_owner,
            index);
        return false;
    }
    auto it = std::find(m_free.begin(), m_free.end(), cell);
    if (it != m_free.end()) {
        m_free.erase(it);
        // Not a plain release: the list's reference may be the last one, and the caller still has
        // to place the cell.
        cell->autorelease();
    }
    return true;
}

void TableCellPool::place(TableViewCell* cell, Node* container)
{
    if (container && cell->getParent() != container)
        container->addChild(cell);
    if (m_inUse->indexOfSortedObject(cell) == SortedArray::kNotFound)
        m_inUse->insertSortedObject(cell);
}

void TableCellPool::trimFree()
{
    // With 10 cells in use the limit is max(32, 20) = 32; with 40 it is 80, so an 81st free cell
    // pushes out the oldest.
    const size_t limit = std::max<size_t>(kMinFreeLimit, 2u * m_inUse->count());
    if (m_free.size() <= limit)
        return;
    const auto drop = static_cast<std::ptrdiff_t>(m_free.size() - limit);
    for (auto it = m_free.begin(); it != m_free.begin() + drop; ++it)
        (*it)->release();
    m_free.erase(m_free.begin(), m_free.begin() + drop);
}

TableCellPool::Snapshot::Snapshot(const TableCellPool& pool)
{
    m_cells.reserve(pool.inUseCount());
    for (SortableObject* object : *pool.m_inUse) {
        TableViewCell* cell = asCell(object);
        cell->retain();
        m_cells.push_back(cell);
    }
}

TableCellPool::Snapshot::~Snapshot()
{
    for (TableViewCell* cell : m_cells)
        cell->release();
}
