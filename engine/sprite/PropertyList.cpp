#include "engine/sprite/PropertyList.h"

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Log.h"
#include "engine/base/StringObject.h"
#include "engine/platform/FileUtils.h"

#include <plist/plist.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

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

namespace {

// libplist asserts, and so aborts the process, when a key or string it hands out holds
// a NUL; a hostile sheet can carry one ("&#0;" in XML, a NUL inside a binary string).
// Such files are refused before they are parsed.
bool xmlHasNul(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return true; // not allowed in XML at all
    for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
        std::size_t i = at + 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        bool digits = false, nonZero = false;
        for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
            if (!hex && !std::isdigit(static_cast<unsigned char>(text[i])))
                break;
            digits = true;
            nonZero = nonZero || text[i] != '0';
        }
        if (digits && !nonZero)
            return true;
    }
    return false;
}

// Reads the big-endian unsigned integer of size bytes at offset; false when outside.
bool readBigEndian(std::string_view data, uint64_t offset, unsigned size, uint64_t& value)
{
    if (size == 0 || size > 8 || offset > data.size() || data.size() - offset < size)
        return false;
    value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
    return true;
}

// Walks a binary list's object table: any ASCII or UTF-16 string (keys are strings there)
// with a NUL in it. A table that cannot be walked is left to libplist, which refuses it.
bool binaryHasNul(std::string_view data)
{
    if (data.size() < 8 + 32)
        return false;
    const uint64_t trailer = data.size() - 32;
    const unsigned offsetSize = static_cast<unsigned char>(data[trailer + 6]);
    uint64_t objects = 0, tableOffset = 0;
    if (!readBigEndian(data, trailer + 8, 8, objects) || !readBigEndian(data, trailer + 24, 8, tableOffset))
        return false;
    for (uint64_t i = 0; i < objects && i < data.size(); ++i) {
        uint64_t offset = 0;
        if (!readBigEndian(data, tableOffset + i * offsetSize, offsetSize, offset) || offset >= trailer)
            return false;
        const unsigned marker = static_cast<unsigned char>(data[offset]);
        const unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6)
            continue;
        uint64_t count = marker & 0xF;
        uint64_t start = offset + 1;
        if (count == 0xF) {
            if (start >= trailer)
                return false;
            const unsigned intMarker = static_cast<unsigned char>(data[start]);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0xF) > 3
                || !readBigEndian(data, start + 1, 1u << (intMarker & 0xF), count))
                return false;
            start += 1 + (1u << (intMarker & 0xF));
        }
        const uint64_t unit = kind == 0x5 ? 1 : 2;
        if (count > trailer || start > trailer || (trailer - start) / unit < count)
            return false;
        for (uint64_t k = 0; k < count; ++k) {
            const uint64_t at = start + k * unit;
            if (data[at] == 0 && (unit == 1 || data[at + 1] == 0))
                return true;
        }
    }
    return false;
}

} // namespace

Dictionary* dictionaryWithPropertyListData(const char* data, std::size_t length)
{
    if (!data || length == 0 || length > std::numeric_limits<uint32_t>::max())
        return nullptr;
    const std::string_view text(data, length);
    const bool binary = text.substr(0, 6) == "bplist";
    if (binary ? binaryHasNul(text) : xmlHasNul(text)) {
        log("PropertyList: refusing a property list with a NUL inside a key or string");
        return nullptr;
    }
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
