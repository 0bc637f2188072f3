#include "util/util_json.h"

#include "engine/base/Log.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <utility>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

struct util_json::Tree {
    bool alive = true;
    // The tree this one was appended into: it lives only as long as that one does. Only
    // a tree without a host can die (its handle owns it; a moved tree's handle no longer
    // does), so a tree is live exactly when the last tree of its host chain is.
    std::shared_ptr<Tree> host;

    // The last tree of the chain. The chain is shortened on the way, so that a document
    // built level by level costs the same at every depth.
    Tree* top()
    {
        if (!host)
            return this;
        while (host->host)
            host = host->host;
        return host.get();
    }
    bool live() { return top()->alive; }
};

struct util_json::ViewCache {
    std::unordered_map<const cJSON*, std::unique_ptr<util_json>> views;
    // Views whose handle was re-initialised into a document of its own: the script may
    // still hold them, so they live on until this handle goes.
    std::vector<std::unique_ptr<util_json>> retired;
};

namespace {

char* duplicateString(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(cJSON_malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void setItemName(cJSON* item, const char* name)
{
    if (!(item->type & cJSON_StringIsConst))
        cJSON_free(item->string);
    item->type &= ~cJSON_StringIsConst;
    item->string = name ? duplicateString(name) : nullptr;
}

bool isJsonWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What the parser accepts; a deeper document built by a script is not written, since
// the writer recurses per level.
constexpr int kMaxWriteDepth = CJSON_NESTING_LIMIT;

// The number of nested objects and arrays from root down, as the parser counts them (a
// scalar adds none), without recursion; stops counting past limit.
int treeDepth(const cJSON* root, int limit)
{
    int deepest = 0;
    std::vector<std::pair<const cJSON*, int>> pending { { root, 1 } };
    while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        const bool container = cJSON_IsArray(item) || cJSON_IsObject(item);
        deepest = std::max(deepest, container ? depth : depth - 1);
        if (deepest > limit)
            return deepest;
        for (const cJSON* child = item->child; child; child = child->next)
            pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

// cJSON_Delete recurses per level; a document of any depth is freed node by node.
void deleteTree(cJSON* root)
{
    std::vector<cJSON*> pending { root };
    while (!pending.empty()) {
        cJSON* item = pending.back();
        pending.pop_back();
        for (cJSON* child = item->child; child; child = child->next)
            pending.push_back(child);
        item->child = nullptr;
        item->next = item->prev = nullptr;
        cJSON_Delete(item);
    }
}

// cJSON_Duplicate recurses per level too: deeper documents are not copied.
cJSON* copyTree(const cJSON* source)
{
    if (treeDepth(source, kMaxWriteDepth) > kMaxWriteDepth) {
        engine::log("util_json: not copying a document nested deeper than %d levels", kMaxWriteDepth);
        return nullptr;
    }
    return cJSON_Duplicate(source, true);
}

// Iterative, so that a deep tree cannot exhaust the stack.
bool treeContains(const cJSON* root, const cJSON* wanted)
{
    std::vector<const cJSON*> pending { root };
    while (!pending.empty()) {
        const cJSON* item = pending.back();
        pending.pop_back();
        if (item == wanted)
            return true;
        for (const cJSON* child = item->child; child; child = child->next)
            pending.push_back(child);
    }
    return false;
}

// The double closest to the shortest decimal that reads back as value, so that a float
// 1.9f is written as 1.9 rather than as 1.8999999761581421.
double widenFloat(float value)
{
    if (!std::isfinite(value))
        return value;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double widened = value;
    std::from_chars(text, written.ptr, widened);
    return widened;
}

int saturatingInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

float narrowToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::infinity();
    if (value < -kMax)
        return -std::numeric_limits<float>::infinity();
    return float(value);
}

// A node's value as a number: strings holding a number convert, booleans are 0 or 1.
double numericValue(const cJSON* node)
{
    if (!node)
        return 0;
    if (cJSON_IsNumber(node))
        return node->valuedouble;
    if (cJSON_IsTrue(node))
        return 1;
    if (cJSON_IsString(node) && node->valuestring)
        return std::strtod(node->valuestring, nullptr);
    return 0;
}

} // namespace

util_json* util_json_iterator::operator*() const
{
    return m_owner && m_item ? m_owner->viewOf(m_item) : nullptr;
}

util_json_iterator& util_json_iterator::operator++()
{
    if (m_item)
        m_item = m_item->next;
    return *this;
}

util_json_iterator util_json_iterator::operator++(int)
{
    util_json_iterator before = *this;
    ++*this;
    return before;
}

util_json::util_json() = default;

util_json::util_json(const util_json* other)
{
    if (const cJSON* source = other ? other->liveNode() : nullptr)
        reset(copyTree(source));
}

util_json::util_json(const char* text)
{
    init(text);
}

util_json::~util_json()
{
    // A view deleted on its own leaves its maker's list.
    if (m_maker)
        m_maker->forgetView(this);
    // Views first: they look into the tree about to go.
    dropViews();
    reset(nullptr);
}

void util_json::dropViews()
{
    if (!m_views)
        return;
    for (auto& entry : m_views->views) {
        if (entry.second)
            entry.second->m_maker = nullptr;
    }
    for (auto& view : m_views->retired)
        view->m_maker = nullptr;
    m_views.reset();
}

void util_json::forgetView(util_json* view)
{
    if (!m_views)
        return;
    auto& views = m_views->views;
    if (auto it = views.find(view->m_node); it != views.end() && it->second.get() == view) {
        it->second.release();
        views.erase(it);
        return;
    }
    for (auto it = views.begin(); it != views.end(); ++it) {
        if (it->second.get() == view) {
            it->second.release();
            views.erase(it);
            return;
        }
    }
    auto& retired = m_views->retired;
    for (auto it = retired.begin(); it != retired.end(); ++it) {
        if (it->get() == view) {
            it->release();
            retired.erase(it);
            return;
        }
    }
}

cJSON* util_json::liveNode() const
{
    return m_node && m_tree && m_tree->live() ? m_node : nullptr;
}

// Takes node (null or a fresh root) as this handle's own tree, after letting go of the
// present one: freed when owned, left to its owner when this is a view.
void util_json::reset(cJSON* node)
{
    if (m_owns && m_node) {
        deleteTree(m_node);
        m_tree->alive = false;
        // The views looked into the tree just freed.
        dropViews();
    }
    m_node = node;
    m_owns = true;
    m_tree = node ? std::make_shared<Tree>() : nullptr;
    m_cursorIndex = -1;
    m_cursorItem = nullptr;
}

bool util_json::init(const char* text)
{
    return init(text, text ? std::strlen(text) : 0);
}

bool util_json::init(const char* text, std::size_t length)
{
    reset(nullptr);
    if (!text || length == 0)
        return true;
    const char* end = nullptr;
    cJSON* parsed = cJSON_ParseWithLengthOpts(text, length, &end, false);
    if (!parsed)
        return true;
    // Anything but white space after the value means the text is not one JSON value.
    const char* stop = text + length;
    while (end && end < stop && isJsonWhitespace(*end))
        ++end;
    if (end != stop) {
        cJSON_Delete(parsed);
        return true;
    }
    reset(parsed);
    return true;
}

int util_json::nodeType() const
{
    const cJSON* node = liveNode();
    if (!node)
        return EError;
    switch (node->type & 0xFF) {
    case cJSON_NULL:
        return ENull;
    case cJSON_String:
        return EString;
    case cJSON_Number:
        return ENumber;
    case cJSON_True:
    case cJSON_False:
        return EBool;
    case cJSON_Array:
        return EArray;
    case cJSON_Object:
        return ENode;
    default:
        return EError;
    }
}

bool util_json::isArray() const
{
    const cJSON* node = liveNode();
    return node && cJSON_IsArray(node);
}

bool util_json::isContainer() const
{
    const cJSON* node = liveNode();
    return node && (cJSON_IsArray(node) || cJSON_IsObject(node));
}

int util_json::getNodeCount() const
{
    if (!isContainer())
        return 0;
    int count = 0;
    for (const cJSON* child = m_node->child; child; child = child->next)
        ++count;
    return count;
}

util_json* util_json::viewOf(cJSON* item)
{
    if (!m_views)
        m_views = std::make_unique<ViewCache>();
    auto& slot = m_views->views[item];
    if (slot && (slot->m_node != item || slot->m_owns))
        m_views->retired.push_back(std::move(slot));
    if (!slot) {
        slot = std::make_unique<util_json>();
        slot->m_node = item;
        slot->m_owns = false;
        slot->m_maker = this;
        slot->m_tree = m_tree;
    }
    return slot.get();
}

util_json* util_json::getNodeAt(int index)
{
    if (index < 0 || !isContainer())
        return nullptr;
    cJSON* item = m_node->child;
    int position = 0;
    // Children are only ever appended, so an item already reached stays at its index.
    if (m_cursorItem && index >= m_cursorIndex) {
        item = m_cursorItem;
        position = m_cursorIndex;
    }
    while (item && position < index) {
        item = item->next;
        ++position;
    }
    if (!item)
        return nullptr;
    m_cursorItem = item;
    m_cursorIndex = position;
    return viewOf(item);
}

util_json* util_json::getNodeWithKey(const char* key)
{
    if (!key || !isContainer())
        return nullptr;
    for (cJSON* child = m_node->child; child; child = child->next) {
        if (child->string && std::strcmp(child->string, key) == 0)
            return viewOf(child);
    }
    return nullptr;
}

util_json_iterator util_json::begin()
{
    return { this, isContainer() ? m_node->child : nullptr };
}

util_json_iterator util_json::end()
{
    return { this, nullptr };
}

std::string util_json::toStr() const
{
    const cJSON* node = liveNode();
    if (!node)
        return {};
    if (cJSON_IsString(node))
        return node->valuestring ? node->valuestring : "";
    if (cJSON_IsBool(node) || cJSON_IsNumber(node))
        return getFormatBuffer();
    return {};
}

int util_json::toInt() const
{
    return saturatingInt(numericValue(liveNode()));
}

float util_json::toFloat() const
{
    return narrowToFloat(numericValue(liveNode()));
}

bool util_json::toBool() const
{
    const cJSON* node = liveNode();
    if (node && cJSON_IsString(node) && node->valuestring && std::strcmp(node->valuestring, "true") == 0)
        return true;
    return numericValue(node) != 0;
}

std::string util_json::getKey() const
{
    const cJSON* node = liveNode();
    return node && node->string ? node->string : "";
}

std::string util_json::getFormatBuffer() const
{
    const cJSON* node = liveNode();
    if (!node)
        return {};
    if (treeDepth(node, kMaxWriteDepth) > kMaxWriteDepth) {
        engine::log("util_json: not writing a document nested deeper than %d levels", kMaxWriteDepth);
        return {};
    }
    char* text = cJSON_PrintUnformatted(node);
    if (!text)
        return {};
    std::string result(text);
    freeWriteBuffer(text);
    return result;
}

void util_json::freeWriteBuffer(void* buffer)
{
    cJSON_free(buffer);
}

void util_json::scriptFreeWriteBuffer(void*) { }

void util_json::createNode()
{
    if (!liveNode())
        reset(cJSON_CreateObject());
}

void util_json::createArrayNode()
{
    if (!liveNode())
        reset(cJSON_CreateArray());
}

void util_json::setJsonNodeName(const char* name)
{
    if (cJSON* node = liveNode())
        setItemName(node, name);
}

void util_json::appendNamed(const char* name, cJSON* item, bool keepNameInArray)
{
    if (!item)
        return;
    // Only objects and arrays hold children; anything else would hide the child from
    // the writer while still counting it.
    if (!isContainer()) {
        cJSON_Delete(item);
        return;
    }
    if (isArray()) {
        if (keepNameInArray)
            setItemName(item, name ? name : "");
        cJSON_AddItemToArray(m_node, item);
    } else if (!cJSON_AddItemToObject(m_node, name ? name : "", item)) {
        cJSON_Delete(item);
    }
}

void util_json::addJson(const char* name, const char* value)
{
    createNode();
    appendNamed(name, cJSON_CreateString(value ? value : ""), false);
}

void util_json::addJson(const char* name, int value)
{
    createNode();
    appendNamed(name, cJSON_CreateNumber(value), false);
}

void util_json::addJson(const char* name, float value)
{
    createNode();
    appendNamed(name, cJSON_CreateNumber(widenFloat(value)), false);
}

void util_json::addJson(const char* name, bool value)
{
    createNode();
    // Booleans keep their name inside arrays too; the writer ignores names there.
    appendNamed(name, cJSON_CreateBool(value), true);
}

void util_json::addJson(const char* name, util_json* child)
{
    createNode();
    cJSON* source = child ? child->liveNode() : nullptr;
    if (!source || !isContainer())
        return;
    const bool move = child->m_owns && !treeContains(source, m_node);
    cJSON* item = move ? source : copyTree(source);
    if (!item)
        return;
    const bool added = isArray() ? cJSON_AddItemToArray(m_node, item)
                                 : cJSON_AddItemToObject(m_node, name ? name : "", item);
    if (!added) {
        if (!move)
            deleteTree(item);
        return;
    }
    // From now on this document frees a moved tree; the child handle keeps looking at it
    // for as long as this document's tree lives.
    if (move) {
        child->m_owns = false;
        m_tree->top();
        child->m_tree->host = m_tree->host ? m_tree->host : m_tree;
    }
}
