#pragma once

class UnfoldList;
class UnfoldListItem;

// Where an UnfoldList takes its headers from, once, when it is initialised.
class UnfoldListDataSource {
public:
    virtual ~UnfoldListDataSource() = default;
    // The header at index (0-based), or null to leave that place out.
    virtual UnfoldListItem* UnfoldListItemAtIndex(UnfoldList* list, unsigned index) = 0;
    virtual unsigned numberOfItemsInUnfoldList(UnfoldList* list) = 0;
};
