/*
 * Converts animation tags to JSON or plain text and builds tags back from JSON. Both writers walk
 * the linked list and pass each tag through tagToJson, so a new field shows up in the two outputs
 * at once; tagFromJson is the reading half and has to use the same type names and keys. The
 * writers leave the list with the caller, while the reader hands over newly allocated tags that
 * the caller must delete. Absent fields get defaults, but an unknown type or a malformed colour
 * array rejects the whole document.
 */
#include "TagJson.h"

#include "vuRori/vurori_tags.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace vurori_tool {

namespace {

// cJSON_Delete frees the children too, so a JsonPtr may hold only the root of a tree, not an item
// that already belongs to a parent.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// A type without a case here comes out as "end", a name tagFromJson does not accept. "lable" is
// the spelling written; the reader takes "label" as well.
const char* typeName(int type)
{
    switch (type) {
    case VURORI_TAG_IMAGE:
        return "image";
    case VURORI_TAG_LABLE:
        return "lable";
    case VURORI_TAG_PLACE:
        return "place";
    case VURORI_TAG_REMOVE:
        return "remove";
    case VURORI_TAG_SHOW:
        return "show";
    case VURORI_TAG_HANDLE:
        return "handle";
    case VURORI_TAG_ANCHOR:
        return "anchor";
    default:
        return "end";
    }
}

// The array belongs to object from the moment it is created, so nothing is freed here.
void addInts(cJSON* object, const char* key, const int* values, int count)
{
    cJSON* array = cJSON_AddArrayToObject(object, key);
    for (int i = 0; i < count; ++i)
        cJSON_AddItemToArray(array, cJSON_CreateNumber(values[i]));
}

// Returns a tree the caller owns. The type field alone picks the cast, so it must match the tag's
// real class. Types with no case, such as show, yield an object holding just "type".
cJSON* tagToJson(const vurori_tag* tag)
{
    cJSON* object = cJSON_CreateObject();
    cJSON_AddStringToObject(object, "type", typeName(tag->type));
    switch (tag->type) {
    case VURORI_TAG_IMAGE: {
        auto* t = static_cast<const vurori_image*>(tag);
        cJSON_AddNumberToObject(object, "id", t->id);
        cJSON_AddStringToObject(object, "name", t->name.c_str());
        break;
    }
    case VURORI_TAG_LABLE:
        cJSON_AddStringToObject(object, "name", static_cast<const vurori_lable*>(tag)->name.c_str());
        break;
    case VURORI_TAG_ANCHOR:
        cJSON_AddStringToObject(object, "name", static_cast<const vurori_anchor*>(tag)->name.c_str());
        break;
    case VURORI_TAG_REMOVE:
        cJSON_AddNumberToObject(object, "depth", static_cast<const vurori_remove*>(tag)->depth);
        break;
    case VURORI_TAG_HANDLE: {
        auto* t = static_cast<const vurori_handle*>(tag);
        cJSON_AddNumberToObject(object, "width", t->width);
        cJSON_AddNumberToObject(object, "height", t->height);
        cJSON_AddNumberToObject(object, "frameRate", t->getFrameRate());
        cJSON_AddNumberToObject(object, "reserved", t->reserved);
        break;
    }
    case VURORI_TAG_PLACE: {
        auto* t = static_cast<const vurori_place*>(tag);
        cJSON_AddNumberToObject(object, "characterId", t->characterId);
        cJSON_AddNumberToObject(object, "depth", t->depth);
        cJSON_AddNumberToObject(object, "zOrder", t->zOrder);
        // The key is written only when the flag is set, and the reader sets the flag from the
        // key's presence, so a place without a matrix stays that way after a round trip.
        if (t->hasMatrix) {
            cJSON* m = cJSON_AddObjectToObject(object, "matrix");
            cJSON_AddNumberToObject(m, "a", t->matrix.a);
            cJSON_AddNumberToObject(m, "d", t->matrix.d);
            cJSON_AddNumberToObject(m, "b", t->matrix.b);
            cJSON_AddNumberToObject(m, "c", t->matrix.c);
            cJSON_AddNumberToObject(m, "tx", t->matrix.tx);
            cJSON_AddNumberToObject(m, "ty", t->matrix.ty);
        }
        // If the flag is set but neither part is, the output is an empty "color" object, which
        // reads back as the flag alone.
        if (t->hasColorTransform) {
            cJSON* c = cJSON_AddObjectToObject(object, "color");
            const animCOLORFORM& f = t->colorForm;
            if (f.hasMult) {
                int mult[4] = { f.multR, f.multG, f.multB, f.multA };
                addInts(c, "mult", mult, 4);
            }
            if (f.hasAdd) {
                int add[4] = { f.addR, f.addG, f.addB, f.addA };
                addInts(c, "add", add, 4);
            }
        }
        break;
    }
    default:
        break;
    }
    return object;
}

// On failure out may be partly filled, so the caller must not use it. Fractions are cut off by
// valueint: 12.7 is stored as 12.
bool readInts(const cJSON* object, const char* key, int* out, std::string* error)
{
    const cJSON* array = cJSON_GetObjectItemCaseSensitive(object, key);
    if (!cJSON_IsArray(array) || cJSON_GetArraySize(array) != 4) {
        *error = std::string("\"") + key + "\" must be an array of four numbers";
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        const cJSON* item = cJSON_GetArrayItem(array, i);
        if (!cJSON_IsNumber(item)) {
            *error = std::string("\"") + key + "\" must hold numbers";
            return false;
        }
        out[i] = item->valueint;
    }
    return true;
}

// A missing key and a value of the wrong type, such as "5" in quotes, both give the fallback
// without an error.
double number(const cJSON* object, const char* key, double fallback = 0)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsNumber(item) ? item->valuedouble : fallback;
}

std::string text(const cJSON* object, const char* key)
{
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "";
}

// Returns a tag the caller owns, or null with error set. A missing or non-string "type" turns into
// an empty string and so ends at the unknown type message.
vurori_tag* tagFromJson(const cJSON* object, std::string* error)
{
    std::string type = text(object, "type");
    if (type == "image") {
        auto* t = new vurori_image;
        t->id = static_cast<int>(number(object, "id"));
        t->name = text(object, "name");
        return t;
    }
    if (type == "lable" || type == "label") {
        auto* t = new vurori_lable;
        t->name = text(object, "name");
        return t;
    }
    if (type == "anchor") {
        auto* t = new vurori_anchor;
        t->name = text(object, "name");
        return t;
    }
    if (type == "remove") {
        auto* t = new vurori_remove;
        t->depth = static_cast<int>(number(object, "depth"));
        return t;
    }
    if (type == "show")
        return new vurori_show;
    if (type == "handle") {
        auto* t = new vurori_handle;
        t->width = static_cast<unsigned>(number(object, "width"));
        t->height = static_cast<unsigned>(number(object, "height"));
        t->setFrameRate(static_cast<float>(number(object, "frameRate", 60)));
        t->reserved = static_cast<unsigned>(number(object, "reserved"));
        return t;
    }
    if (type == "place") {
        // Owned by a unique_ptr until the end because a bad colour array returns early; the other
        // types have no failing step after their allocation.
        std::unique_ptr<vurori_place> t(new vurori_place);
        t->characterId = static_cast<int>(number(object, "characterId"));
        t->depth = static_cast<int>(number(object, "depth"));
        t->zOrder = static_cast<int>(number(object, "zOrder"));
        // Defaults form the identity matrix, so {"tx": 10} is a plain shift by 10 with a and d at
        // 1 and b, c and ty at 0.
        if (const cJSON* m = cJSON_GetObjectItemCaseSensitive(object, "matrix")) {
            t->hasMatrix = 1;
            t->matrix.a = static_cast<float>(number(m, "a", 1));
            t->matrix.d = static_cast<float>(number(m, "d", 1));
            t->matrix.b = static_cast<float>(number(m, "b"));
            t->matrix.c = static_cast<float>(number(m, "c"));
            t->matrix.tx = static_cast<float>(number(m, "tx"));
            t->matrix.ty = static_cast<float>(number(m, "ty"));
        }
        if (const cJSON* c = cJSON_GetObjectItemCaseSensitive(object, "color")) {
            t->hasColorTransform = 1;
            animCOLORFORM& f = t->colorForm;
            // Shared by both parts; readInts must succeed, and so overwrite all four values,
            // before they are copied out.
            int values[4];
            if (cJSON_GetObjectItemCaseSensitive(c, "mult")) {
                if (!readInts(c, "mult", values, error))
                    return nullptr;
                f.hasMult = 1;
                f.multR = values[0];
                f.multG = values[1];
                f.multB = values[2];
                f.multA = values[3];
            }
            if (cJSON_GetObjectItemCaseSensitive(c, "add")) {
                if (!readInts(c, "add", values, error))
                    return nullptr;
                f.hasAdd = 1;
                f.addR = values[0];
                f.addG = values[1];
                f.addB = values[2];
                f.addA = values[3];
            }
        }
        return t.release();
    }
    *error = "unknown tag type \"" + type + "\"";
    return nullptr;
}

} // namespace

// The array takes over each object added to it, so freeing the root frees them all. The tags
// themselves are only read.
std::string tagListToJson(const vurori_tag* first)
{
    JsonPtr array(cJSON_CreateArray());
    for (const vurori_tag* t = first; t; t = t->getNext())
        cJSON_AddItemToArray(array.get(), tagToJson(t));
    char* printed = cJSON_Print(array.get());
    std::string out = printed ? printed : "[]";
    cJSON_free(printed);
    return out + "\n";
}

// Prints one line per tag and counts frames by their closing show tags. The list place, show, show
// gives the place with its fields, then "show (end of frame 0)" and "show (end of frame 1)".
std::string tagListToText(const vurori_tag* first)
{
    std::ostringstream out;
    int frame = 0;
    for (const vurori_tag* t = first; t; t = t->getNext()) {
        JsonPtr object(tagToJson(t));
        // The type name already opens the line, so it is dropped from the fields; a tag left with
        // "{}" prints its name alone.
        cJSON_DeleteItemFromObjectCaseSensitive(object.get(), "type");
        char* fields = cJSON_PrintUnformatted(object.get());
        out << typeName(t->type);
        if (t->type == VURORI_TAG_SHOW)
            out << " (end of frame " << frame++ << ")";
        else if (fields && std::string(fields) != "{}")
            out << " " << fields;
        out << "\n";
        cJSON_free(fields);
    }
    return out.str();
}

// The error string must be empty on entry: old text would replace the message for an item that is
// not an object. An empty array is valid and returns no tags and no error, so callers have to test
// the message, not the size.
std::vector<vurori_tag*> tagsFromJson(const std::string& json, std::string* error)
{
    std::vector<vurori_tag*> tags;
    JsonPtr root(cJSON_Parse(json.c_str()));
    if (!cJSON_IsArray(root.get())) {
        *error = "the document must be a JSON array of tags";
        return tags;
    }
    int index = 0;
    // Follows the sibling links directly, since looking items up by index would walk the array
    // from its start each time. For [{"type":"show"}, 5] the second item fails as "tag 1: tag must
    // be an object".
    for (const cJSON* item = root->child; item; item = item->next, ++index) {
        vurori_tag* tag = cJSON_IsObject(item) ? tagFromJson(item, error) : nullptr;
        if (!tag) {
            if (error->empty())
                *error = "tag must be an object";
            *error = "tag " + std::to_string(index) + ": " + *error;
            // The result is all or nothing, so the tags built before the bad one are freed here
            // and the caller has none to delete.
            for (vurori_tag* t : tags)
                delete t;
            tags.clear();
            return tags;
        }
        tags.push_back(tag);
    }
    return tags;
}

} // namespace vurori_tool
