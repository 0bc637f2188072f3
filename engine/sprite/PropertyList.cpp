#include "engine/sprite/PropertyList.h"

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Log.h"
#include "engine/base/StringObject.h"
#include "engine/platform/FileUtils.h"

#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace engine {

namespace {

// Deep files are refused rather than recursed into without bound.
constexpr int kMaxDepth = 64;

Ref* convert(plist_t node, int depth);

std::string numberText(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    // Shortest text that reads back the same, so "0.5" stays "0.5".
    for (int precision = 1; precision <= 17; ++precision) {
        char shorter[64];
        std::snprintf(shorter, sizeof shorter, "%.*g", precision, value);
        if (std::strtod(shorter, nullptr) == value)
            return shorter;
    }
    return buffer;
}

Dictionary* convertDict(plist_t node, int depth)
{
    auto* dict = new Dictionary();
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (!value) {
            std::free(key);
            break;
        }
        if (Ref* object = convert(value, depth + 1)) {
            dict->setObject(object, key ? key : "");
            object->release();
        }
        std::free(key);
    }
    std::free(it);
    return dict;
}

Ref* convert(plist_t node, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return convertDict(node, depth);
    case PLIST_ARRAY: {
        auto* array = new Array();
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            if (Ref* object = convert(plist_array_get_item(node, i), depth + 1)) {
                array->addObject(object);
                object->release();
            }
        }
        return array;
    }
    case PLIST_STRING: {
        // By pointer and length: the copying getter asserts (and aborts the process) on a
        // string holding a NUL, which a hostile file can carry ("&#0;").
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return new StringObject(text ? std::string(text, static_cast<std::size_t>(length)) : std::string());
    }
    case PLIST_KEY: {
        char* text = nullptr;
        plist_get_key_val(node, &text);
        auto* object = new StringObject(text ? text : "");
        std::free(text);
        return object;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Negative integers arrive as their two's-complement unsigned value.
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return new StringObject(std::to_string(static_cast<int64_t>(value)));
        return new StringObject(std::to_string(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return new StringObject(numberText(value));
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return new StringObject(value ? "true" : "false");
    }
    default:
        return nullptr;
    }
}

} // namespace

Dictionary* dictionaryWithPropertyListData(const char* data, std::size_t length)
{
    if (!data || length == 0 || length > std::numeric_limits<uint32_t>::max())
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(data, static_cast<uint32_t>(length), &root);
    if (!root)
        return nullptr;
    Dictionary* dict = nullptr;
    if (plist_get_node_type(root) == PLIST_DICT) {
        dict = convertDict(root, 0);
        dict->autorelease();
    }
    plist_free(root);
    return dict;
}

Dictionary* dictionaryWithContentsOfFile(const std::string& fileName)
{
    std::size_t size = 0;
    FileData data = FileUtils::getInstance()->getFileData(fileName, "rb", &size);
    if (!data) {
        log("PropertyList: cannot read %s", fileName.c_str());
        return nullptr;
    }
    Dictionary* dict = dictionaryWithPropertyListData(reinterpret_cast<const char*>(data.get()), size);
    if (!dict)
        log("PropertyList: %s is not a property-list dictionary", fileName.c_str());
    return dict;
}

} // namespace engine
