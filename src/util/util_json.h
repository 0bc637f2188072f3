#pragma once

#include "engine/base/Ref.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

struct cJSON;

class util_json;

// Position in a node's child list. Children are linked, not stored in an array, so the
// position is the child itself and one past the last child is null. Dereferencing gives
// the same child view as getNodeAt.
class util_json_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = util_json*;
    using difference_type = std::ptrdiff_t;
    using pointer = util_json**;
    using reference = util_json*;

    util_json_iterator() = default;
    util_json_iterator(util_json* owner, cJSON* item)
        : m_owner(owner)
        , m_item(item)
    {
    }

    util_json* operator*() const;
    util_json_iterator& operator++();
    util_json_iterator operator++(int);
    bool operator==(const util_json_iterator& other) const { return m_item == other.m_item; }

    cJSON* item() const { return m_item; }

private:
    util_json* m_owner = nullptr;
    cJSON* m_item = nullptr;
};

// The system's JSON document and node handle, on cJSON.
//
// Ownership: a document made by a constructor, init, createNode or createArrayNode owns
// its node tree and deletes it when destroyed or re-initialised. getNodeAt and
// getNodeWithKey return child views: they never own or free their node, and they belong
// to the handle that produced them, which frees the view objects when it is destroyed.
// cJSON children do not move when siblings are added, so adding children does not
// invalidate views.
//
// addJson(name, child) moves an owning child's tree into this document and turns the
// child handle into a view of it, so the tree is freed exactly once, by its new parent,
// whichever of the two handles is destroyed first. A child that is itself a view (or whose
// tree contains this node) is appended as a copy instead, since one cJSON node cannot sit
// in two places.
//
// Deleting a child view (as a script may) only takes it out of its maker's views; the
// node stays. A handle whose tree is gone (its document was destroyed or re-initialised, or the
// document its tree was appended to was) behaves as an empty document rather than
// reading freed nodes. Handles are engine objects so that a script holding one that was
// destroyed gets an error, not freed memory.
//
// Main thread only, like every script-facing object.
class util_json : public engine::Ref {
public:
    enum NodeType {
        ENull = 0,
        EString = 1,
        ENumber = 2,
        EBool = 3,
        EArray = 4,
        ENode = 5,
        EError = 6,
    };

    util_json();
    explicit util_json(const util_json* other);
    explicit util_json(const char* text);
    ~util_json() override;

    // Replaces the document with text parsed; text that is not JSON leaves it empty.
    // Always true: check isEmpty. On a child view this gives the handle a document of its
    // own and leaves the parent's child as it was.
    bool init(const char* text);
    // The same for text of a known length that need not be zero-terminated.
    bool init(const char* text, std::size_t length);

    bool isEmpty() const { return liveNode() == nullptr; }
    int nodeType() const;
    int getNodeCount() const;
    util_json* getNodeAt(int index);
    util_json* getNodeWithKey(const char* key);
    util_json_iterator begin();
    util_json_iterator end();

    std::string toStr() const;
    int toInt() const;
    float toFloat() const;
    bool toBool() const;
    std::string getKey() const;
    // Compact JSON text of the whole node; empty for an empty document.
    std::string getFormatBuffer() const;
    static void freeWriteBuffer(void* buffer);
    // What scripts reach as freeWriteBuffer. No script value is a buffer of the library's
    // (getFormatBuffer hands scripts a string), so freeing what a script passes could only
    // corrupt memory: this frees nothing.
    static void scriptFreeWriteBuffer(void* buffer);

    void createNode();
    void createArrayNode();
    void setJsonNodeName(const char* name);
    void addJson(const char* name, const char* value);
    void addJson(const char* name, int value);
    void addJson(const char* name, float value);
    void addJson(const char* name, bool value);
    void addJson(const char* name, util_json* child);

    // True when this handle frees its node; false for child views and empty documents.
    bool ownsNode() const { return m_owns && liveNode() != nullptr; }
    const cJSON* node() const { return liveNode(); }

private:
    friend class util_json_iterator;
    struct Tree;
    struct ViewCache;

    cJSON* liveNode() const;
    util_json* viewOf(cJSON* item);
    void dropViews();
    void forgetView(util_json* view);
    void reset(cJSON* node);
    bool isArray() const;
    bool isContainer() const;
    void appendNamed(const char* name, cJSON* item, bool keepNameInArray);

    cJSON* m_node = nullptr;
    bool m_owns = true;
    // The handle that made this view and frees it; null for every other handle.
    util_json* m_maker = nullptr;
    // Whether the tree m_node lies in still exists; shared by every handle on the tree.
    std::shared_ptr<Tree> m_tree;
    // Child views handed out, and a cursor that makes getNodeAt(i) in a rising loop
    // linear instead of quadratic over a linked child list.
    std::unique_ptr<ViewCache> m_views;
    mutable int m_cursorIndex = -1;
    mutable cJSON* m_cursorItem = nullptr;
};
