/*
 * Converts scene documents between JSON text and the in-memory Document, in both directions.
 * Reading parses the text into a cJSON tree, collects the sequences, resolves the names that refer
 * to them, and then descends through the nodes with their properties, timelines and children.
 * Writing builds a cJSON tree from the document and prints it. Both directions share the name
 * tables below, and JSON refers to sequences by name where the document holds indices. Reading
 * stops at the first problem and reports its reason.
 */
#include "SceneJson.h"

#include <cjson/cJSON.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace ccbc {

namespace {

using namespace engine::scenefile;

// cJSON_Delete frees a whole tree, so only the root is held in a JsonPtr. Pointers to items inside
// it are borrowed and end with the root.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// In these tables the position of a name is the numeric value of its enum. Reading casts the index
// to the enum and writing uses the enum as index, so the order must match the enum's.
const char* const kCorners[] = { "bottomLeft", "topLeft", "topRight", "bottomRight" };
const char* const kUnits[] = { "points", "percent" };
// Index 0, "none", is refused as a callback target, and index 1, "owner", is the default when the
// key is absent.
const char* const kTargets[] = { "none", "owner", "root" };
const char* const kEasings[] = { "instant", "linear", "easeIn", "easeOut", "easeInOut" };
// Here the position is a bit number: "touchUpInside" at index 1 stands for the mask value 2.
const char* const kEvents[] = { "touchDown", "touchUpInside", "touchUpOutside", "touchCancel" };

// Compares exactly, including case, and returns -1 for an unknown name. The array size is deduced,
// so a longer table needs no change here.
template <std::size_t N> int lookup(const char* const (&names)[N], const char* name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (std::string(names[i]) == name)
            return static_cast<int>(i);
    return -1;
}

// Walks the parsed tree and fills a Document. Its methods return false on failure and record the
// reason through fail, so callers just pass the false on.
class FromJson {
public:
    // Keeps a reference, so the string must outlive the reader. It must also be empty at the
    // start, since fail does not replace a reason that is already there.
    explicit FromJson(std::string& error)
        : m_error(error)
    {
    }

    // Sequences are read first because the autoplay entry and the timelines in the nodes look them
    // up by name.
    bool document(const cJSON* json, Document& doc)
    {
        if (!cJSON_IsObject(json))
            return fail("the document is not a JSON object");
        const cJSON* version = cJSON_GetObjectItemCaseSensitive(json, "version");
        // A missing version is accepted, but one that is present must be the supported number.
        if (version && (!cJSON_IsNumber(version) || version->valuedouble != kVersion))
            return fail("only version 1 is supported");
        const cJSON* sequences = cJSON_GetObjectItemCaseSensitive(json, "sequences");
        if (sequences && !cJSON_IsArray(sequences))
            return fail("\"sequences\" is not an array");
        const cJSON* item = nullptr;
        // The loop macro accepts a null array and then does nothing, so a document without
        // "sequences" just has none.
        cJSON_ArrayForEach(item, sequences)
        {
            Sequence seq;
            const cJSON* name = cJSON_GetObjectItemCaseSensitive(item, "name");
            if (!cJSON_IsString(name))
                return fail("a sequence without a name");
            seq.name = name->valuestring;
            if (!number(item, "duration", seq.duration))
                return false;
            doc.sequences.push_back(seq);
        }
        // Chains name sequences, so resolve them once all are known.
        int index = 0;
        // The first pass pushed one entry per item, so index stays in step with doc.sequences.
        // This lets a sequence name one that comes later in the array.
        cJSON_ArrayForEach(item, sequences)
        {
            const cJSON* next = cJSON_GetObjectItemCaseSensitive(item, "next");
            if (next && !sequenceIndex(doc, next, doc.sequences[static_cast<std::size_t>(index)].next))
                return false;
            ++index;
        }
        const cJSON* autoplay = cJSON_GetObjectItemCaseSensitive(json, "autoplay");
        if (autoplay && !sequenceIndex(doc, autoplay, doc.autoplay))
            return false;
        const cJSON* root = cJSON_GetObjectItemCaseSensitive(json, "root");
        if (!root)
            return fail("no \"root\" node");
        return node(root, doc, doc.root);
    }

private:
    // Keeps the first reason, which comes from the innermost check. When a colour byte is out of
    // range, the later message naming the property does not replace the one about 0..255.
    bool fail(const std::string& reason)
    {
        if (m_error.empty())
            m_error = reason;
        return false;
    }

    // A missing key gives a null item, which is not a number, so the key is required. Callers with
    // an optional number test for its presence first.
    bool number(const cJSON* object, const char* key, float& out)
    {
        const cJSON* n = cJSON_GetObjectItemCaseSensitive(object, key);
        if (!cJSON_IsNumber(n))
            return fail(std::string("\"") + key + "\" is not a number");
        out = static_cast<float>(n->valuedouble);
        return true;
    }

    // JSON null means no sequence and gives -1 with success, whereas an absent item fails. If two
    // sequences share a name, the first one is found.
    bool sequenceIndex(const Document& doc, const cJSON* name, std::int32_t& out)
    {
        if (cJSON_IsNull(name)) {
            out = -1;
            return true;
        }
        if (cJSON_IsString(name))
            for (std::size_t i = 0; i < doc.sequences.size(); ++i)
                if (doc.sequences[i].name == name->valuestring) {
                    out = static_cast<std::int32_t>(i);
                    return true;
                }
        return fail(
            "no sequence named " + std::string(cJSON_IsString(name) ? name->valuestring : "(not a string)"));
    }

    // The length must match exactly. On failure part of out may already be overwritten.
    bool floats(const cJSON* array, float* out, int n)
    {
        if (!cJSON_IsArray(array) || cJSON_GetArraySize(array) != n)
            return fail("expected an array of " + std::to_string(n) + " numbers");
        for (int i = 0; i < n; ++i) {
            const cJSON* v = cJSON_GetArrayItem(array, i);
            if (!cJSON_IsNumber(v))
                return fail("expected an array of numbers");
            out[i] = static_cast<float>(v->valuedouble);
        }
        return true;
    }

    // An absent key gives the fallback, but a key with an unknown name or a non-string value is an
    // error, so a misspelling is not taken for the default.
    template <std::size_t N>
    bool named(const cJSON* object, const char* key, const char* const (&names)[N], int fallback, int& out)
    {
        const cJSON* v = cJSON_GetObjectItemCaseSensitive(object, key);
        if (!v) {
            out = fallback;
            return true;
        }
        out = cJSON_IsString(v) ? lookup(names, v->valuestring) : -1;
        if (out < 0)
            return fail(std::string("bad \"") + key + "\"");
        return true;
    }

    bool byteValue(const cJSON* v, std::uint8_t& out)
    {
        // The range is checked before the conversion to a byte. Fractions are cut off, so 7.9
        // becomes 7.
        if (!cJSON_IsNumber(v) || v->valuedouble < 0 || v->valuedouble > 255)
            return fail("expected a number 0..255");
        out = static_cast<std::uint8_t>(v->valueint);
        return true;
    }

    // The type follows from which known key the object has. The keys are tried in the order below
    // and the first match wins, so an object with both "position" and "size" is read as a
    // position.
    bool value(const cJSON* json, Value& v)
    {
        if (!cJSON_IsObject(json))
            return fail("a value is not an object");
        // Collects the numbers of whichever type is read. They are copied to x, y, z and w at the
        // end, and components a type does not use stay zero.
        float f[4] = {};
        int e = 0;
        const cJSON* item = nullptr;
        if ((item = cJSON_GetObjectItemCaseSensitive(json, "position"))) {
            v.type = ValueType::Position;
            if (!floats(item, f, 2) || !named(json, "corner", kCorners, 0, e))
                return false;
            // e is reused for the unit, so the corner has to be stored before the next call to
            // named.
            v.corner = static_cast<Corner>(e);
            if (!named(json, "unit", kUnits, 0, e))
                return false;
            v.unit = static_cast<Unit>(e);
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "size"))) {
            v.type = ValueType::Size;
            if (!floats(item, f, 2) || !named(json, "unit", kUnits, 0, e))
                return false;
            v.unit = static_cast<Unit>(e);
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "point"))) {
            v.type = ValueType::Point;
            if (!floats(item, f, 2))
                return false;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "scale"))) {
            v.type = ValueType::ScaleXY;
            if (!floats(item, f, 2))
                return false;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "float"))) {
            v.type = ValueType::Float;
            if (!cJSON_IsNumber(item))
                return fail("\"float\" is not a number");
            f[0] = static_cast<float>(item->valuedouble);
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "bool"))) {
            v.type = ValueType::Bool;
            if (!cJSON_IsBool(item))
                return fail("\"bool\" is not true or false");
            v.integer = cJSON_IsTrue(item) ? 1 : 0;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "color"))) {
            v.type = ValueType::Color3;
            if (!cJSON_IsArray(item) || cJSON_GetArraySize(item) != 3)
                return fail("\"color\" is not [r, g, b]");
            if (!byteValue(cJSON_GetArrayItem(item, 0), v.r) || !byteValue(cJSON_GetArrayItem(item, 1), v.g)
                || !byteValue(cJSON_GetArrayItem(item, 2), v.b))
                return false;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "byte"))) {
            v.type = ValueType::Byte;
            std::uint8_t b = 0;
            // byteValue fills an 8-bit variable, so the number passes through b on its way to the
            // integer field.
            if (!byteValue(item, b))
                return false;
            v.integer = b;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "spriteFrame"))) {
            v.type = ValueType::SpriteFrame;
            const cJSON* sheet = cJSON_GetObjectItemCaseSensitive(json, "sheet");
            if (!cJSON_IsString(item) || (sheet && !cJSON_IsString(sheet)))
                return fail("\"spriteFrame\" and \"sheet\" must be strings");
            // The frame name goes into text2 and the sheet name into text. An empty text stands
            // for no sheet, and the writer then leaves the key out.
            v.text2 = item->valuestring;
            v.text = sheet ? sheet->valuestring : "";
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "string"))) {
            v.type = ValueType::String;
            if (!cJSON_IsString(item))
                return fail("\"string\" is not a string");
            v.text = item->valuestring;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "blendFunc"))) {
            v.type = ValueType::BlendFunc;
            // Negative numbers are refused before the casts below, because converting them to an
            // unsigned type is undefined.
            if (!floats(item, f, 2) || f[0] < 0 || f[1] < 0)
                return fail("\"blendFunc\" is not [source, destination]");
            v.src = static_cast<std::uint32_t>(f[0]);
            v.dst = static_cast<std::uint32_t>(f[1]);
            // Cleared so that the shared copy at the end does not put the two factors into x and y
            // as well.
            f[0] = f[1] = 0.f;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "insets"))) {
            v.type = ValueType::Insets;
            if (!floats(item, f, 4))
                return false;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "integer"))) {
            v.type = ValueType::Integer;
            if (!cJSON_IsNumber(item))
                return fail("\"integer\" is not a number");
            v.integer = item->valueint;
        } else if ((item = cJSON_GetObjectItemCaseSensitive(json, "callback"))) {
            v.type = ValueType::Callback;
            if (!cJSON_IsString(item))
                return fail("\"callback\" is not a selector name");
            v.text = item->valuestring;
            // The fallback is 1, "owner". An explicit "none" gives 0 and is refused, since a
            // callback needs an object to be called on.
            if (!named(json, "target", kTargets, 1, e) || e == 0)
                return fail("bad callback \"target\"");
            v.target = static_cast<Target>(e);
            const cJSON* events = cJSON_GetObjectItemCaseSensitive(json, "events");
            if (!events) {
                v.events = 2; // touch up inside
            } else {
                const cJSON* ev = nullptr;
                cJSON_ArrayForEach(ev, events)
                {
                    // Each name sets one bit, so "touchDown" with "touchCancel" adds 1 and 8, and
                    // a repeated name changes nothing.
                    const int bit = cJSON_IsString(ev) ? lookup(kEvents, ev->valuestring) : -1;
                    if (bit < 0)
                        return fail("bad callback event");
                    v.events |= 1u << bit;
                }
            }
        } else {
            return fail("a value of no known type");
        }
        v.x = f[0];
        v.y = f[1];
        v.z = f[2];
        v.w = f[3];
        return true;
    }

    // Reads one node and calls itself for the children. doc is only read here, for looking up
    // sequence names, so its sequences must be complete before the first call.
    bool node(const cJSON* json, const Document& doc, NodeDesc& n)
    {
        if (!cJSON_IsObject(json))
            return fail("a node is not an object");
        const cJSON* cls = cJSON_GetObjectItemCaseSensitive(json, "class");
        if (!cJSON_IsString(cls) || !*cls->valuestring)
            return fail("a node without a \"class\"");
        n.className = cls->valuestring;
        const cJSON* member = cJSON_GetObjectItemCaseSensitive(json, "member");
        // "memberTarget" is looked at only when there is a "member", and it then defaults to
        // "owner".
        if (member) {
            if (!cJSON_IsString(member))
                return fail("\"member\" is not a string");
            n.memberName = member->valuestring;
            int target = 0;
            if (!named(json, "memberTarget", kTargets, 1, target))
                return false;
            n.memberTarget = static_cast<Target>(target);
        }
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(json, "properties"))
        {
            Property p;
            // "properties" is a JSON object, so the property name is the key of the item. The
            // order in the file is kept.
            p.name = item->string ? item->string : "";
            if (!value(item, p.value))
                return fail("property \"" + p.name + "\"");
            n.properties.push_back(std::move(p));
        }
        cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(json, "timelines"))
        {
            Timeline t;
            std::int32_t seq = -1;
            const cJSON* property = cJSON_GetObjectItemCaseSensitive(item, "property");
            // A null sequence name passes sequenceIndex with -1, so the sign is tested separately.
            // A timeline must belong to a real sequence, and the cast to unsigned below relies on
            // it.
            if (!sequenceIndex(doc, cJSON_GetObjectItemCaseSensitive(item, "sequence"), seq) || seq < 0
                || !cJSON_IsString(property))
                return fail("a timeline needs a \"sequence\" and a \"property\"");
            t.sequence = static_cast<std::uint32_t>(seq);
            t.property = property->valuestring;
            const cJSON* key = nullptr;
            cJSON_ArrayForEach(key, cJSON_GetObjectItemCaseSensitive(item, "keyframes"))
            {
                Keyframe k;
                // Index 1 is "linear", used when a keyframe names no easing.
                int easing = 1;
                if (!number(key, "time", k.time) || !named(key, "easing", kEasings, 1, easing))
                    return false;
                k.easing = static_cast<Easing>(easing);
                // "rate" is optional, so its presence is tested first. An absent one keeps the
                // default of Keyframe.
                if (cJSON_GetObjectItemCaseSensitive(key, "rate") && !number(key, "rate", k.rate))
                    return false;
                if (!value(cJSON_GetObjectItemCaseSensitive(key, "value"), k.value))
                    return false;
                // The first keyframe sets the timeline's type and later ones must match it, so a
                // "float" followed by a "byte" is refused. The writer relies on this single type.
                if (!t.keyframes.empty() && k.value.type != t.type)
                    return fail("keyframes of one timeline must share a value type");
                t.type = k.value.type;
                t.keyframes.push_back(std::move(k));
            }
            n.timelines.push_back(std::move(t));
        }
        cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(json, "children"))
        {
            // Built as a local and moved into the list only after the whole subtree has been read.
            NodeDesc child;
            if (!node(item, doc, child))
                return false;
            n.children.push_back(std::move(child));
        }
        return true;
    }

    std::string& m_error;
};

// The shortest decimal that reads back as the same float, so a dump shows 0.8 rather
// than 0.800000011920929.
double tidy(float v)
{
    char text[32];
    // One byte is held back because to_chars writes no terminator and strtod needs one. Parsing
    // the short text as a double gives cJSON a number that prints just as short.
    const auto result = std::to_chars(text, text + sizeof text - 1, v);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

cJSON* floatArray(const float* v, int n)
{
    cJSON* array = cJSON_CreateArray();
    for (int i = 0; i < n; ++i)
        cJSON_AddItemToArray(array, cJSON_CreateNumber(tidy(v[i])));
    return array;
}

// The reverse of value: each case writes the key by which the reader recognises the type. The
// caller owns the new object until it attaches it to a tree.
cJSON* valueJson(const Value& v)
{
    cJSON* json = cJSON_CreateObject();
    // Copied into an array so that floatArray can take the first two or all four components.
    const float f[4] = { v.x, v.y, v.z, v.w };
    switch (v.type) {
    case ValueType::Position:
        cJSON_AddItemToObject(json, "position", floatArray(f, 2));
        // Corner and unit are written even when they equal the reader's defaults, so a dump shows
        // them in full.
        cJSON_AddStringToObject(json, "corner", kCorners[static_cast<int>(v.corner)]);
        cJSON_AddStringToObject(json, "unit", kUnits[static_cast<int>(v.unit)]);
        break;
    case ValueType::Size:
        cJSON_AddItemToObject(json, "size", floatArray(f, 2));
        cJSON_AddStringToObject(json, "unit", kUnits[static_cast<int>(v.unit)]);
        break;
    case ValueType::Point:
        cJSON_AddItemToObject(json, "point", floatArray(f, 2));
        break;
    case ValueType::ScaleXY:
        cJSON_AddItemToObject(json, "scale", floatArray(f, 2));
        break;
    case ValueType::Float:
        cJSON_AddNumberToObject(json, "float", tidy(v.x));
        break;
    case ValueType::Bool:
        cJSON_AddBoolToObject(json, "bool", v.integer != 0);
        break;
    case ValueType::Color3: {
        cJSON* c = cJSON_AddArrayToObject(json, "color");
        cJSON_AddItemToArray(c, cJSON_CreateNumber(v.r));
        cJSON_AddItemToArray(c, cJSON_CreateNumber(v.g));
        cJSON_AddItemToArray(c, cJSON_CreateNumber(v.b));
        break;
    }
    case ValueType::Byte:
        cJSON_AddNumberToObject(json, "byte", v.integer);
        break;
    case ValueType::SpriteFrame:
        cJSON_AddStringToObject(json, "spriteFrame", v.text2.c_str());
        if (!v.text.empty())
            cJSON_AddStringToObject(json, "sheet", v.text.c_str());
        break;
    case ValueType::String:
        cJSON_AddStringToObject(json, "string", v.text.c_str());
        break;
    case ValueType::BlendFunc: {
        cJSON* b = cJSON_AddArrayToObject(json, "blendFunc");
        cJSON_AddItemToArray(b, cJSON_CreateNumber(v.src));
        cJSON_AddItemToArray(b, cJSON_CreateNumber(v.dst));
        break;
    }
    case ValueType::Insets:
        cJSON_AddItemToObject(json, "insets", floatArray(f, 4));
        break;
    case ValueType::Integer:
        cJSON_AddNumberToObject(json, "integer", v.integer);
        break;
    case ValueType::Callback: {
        cJSON_AddStringToObject(json, "callback", v.text.c_str());
        cJSON_AddStringToObject(json, "target", kTargets[static_cast<int>(v.target)]);
        // The array is written even when no bit is set. Without the key the reader would assume
        // "touchUpInside".
        cJSON* events = cJSON_AddArrayToObject(json, "events");
        // Four bits for the four names in kEvents; a higher bit would have no name and is not
        // written.
        for (unsigned bit = 0; bit < 4; ++bit)
            if (v.events & (1u << bit))
                cJSON_AddItemToArray(events, cJSON_CreateString(kEvents[bit]));
        break;
    }
    }
    return json;
}

// Builds a node and its subtree recursively. Timeline sequences are used as indices into
// doc.sequences without a check, so they must be in range.
cJSON* nodeJson(const Document& doc, const NodeDesc& n)
{
    cJSON* json = cJSON_CreateObject();
    cJSON_AddStringToObject(json, "class", n.className.c_str());
    // With no target the member name is left out too, since the reader would give a member without
    // a target the default "owner".
    if (n.memberTarget != Target::None) {
        cJSON_AddStringToObject(json, "member", n.memberName.c_str());
        cJSON_AddStringToObject(json, "memberTarget", kTargets[static_cast<int>(n.memberTarget)]);
    }
    // Empty lists are left out here and below. The reader treats an absent key as an empty list.
    if (!n.properties.empty()) {
        cJSON* props = cJSON_AddObjectToObject(json, "properties");
        for (const auto& p : n.properties)
            cJSON_AddItemToObject(props, p.name.c_str(), valueJson(p.value));
    }
    if (!n.timelines.empty()) {
        cJSON* timelines = cJSON_AddArrayToObject(json, "timelines");
        for (const auto& t : n.timelines) {
            cJSON* tj = cJSON_CreateObject();
            cJSON_AddStringToObject(tj, "sequence", doc.sequences[t.sequence].name.c_str());
            cJSON_AddStringToObject(tj, "property", t.property.c_str());
            cJSON* keys = cJSON_AddArrayToObject(tj, "keyframes");
            for (const auto& k : t.keyframes) {
                cJSON* kj = cJSON_CreateObject();
                cJSON_AddNumberToObject(kj, "time", tidy(k.time));
                cJSON_AddStringToObject(kj, "easing", kEasings[static_cast<int>(k.easing)]);
                cJSON_AddNumberToObject(kj, "rate", tidy(k.rate));
                // Works on a copy because the document is const. The type comes from the timeline,
                // so all its keyframes are written under the same key.
                Value v = k.value;
                v.type = t.type;
                cJSON_AddItemToObject(kj, "value", valueJson(v));
                cJSON_AddItemToArray(keys, kj);
            }
            cJSON_AddItemToArray(timelines, tj);
        }
    }
    if (!n.children.empty()) {
        cJSON* children = cJSON_AddArrayToObject(json, "children");
        for (const auto& child : n.children)
            cJSON_AddItemToArray(children, nodeJson(doc, child));
    }
    return json;
}

} // namespace

// Starts from a fresh document and an empty error. On failure doc may be partly filled, so callers
// must go by the return value.
bool sceneFromJson(const std::string& text, Document& doc, std::string& error)
{
    doc = Document();
    error.clear();
    // The length is passed along, so parsing does not depend on a terminating zero.
    JsonPtr json(cJSON_ParseWithLength(text.data(), text.size()));
    if (!json) {
        error = "not valid JSON";
        return false;
    }
    FromJson reader(error);
    return reader.document(json.get(), doc);
}

// Indices become names again here, so next, autoplay and the timelines' sequences must be in
// range, and sequence names should be unique for a dump to read back the same.
std::string sceneToJson(const Document& doc)
{
    JsonPtr json(cJSON_CreateObject());
    cJSON_AddNumberToObject(json.get(), "version", kVersion);
    cJSON* sequences = cJSON_AddArrayToObject(json.get(), "sequences");
    for (const auto& seq : doc.sequences) {
        cJSON* s = cJSON_CreateObject();
        cJSON_AddStringToObject(s, "name", seq.name.c_str());
        cJSON_AddNumberToObject(s, "duration", tidy(seq.duration));
        // A negative index means that no sequence follows, and the key is left out.
        if (seq.next >= 0)
            cJSON_AddStringToObject(
                s, "next", doc.sequences[static_cast<std::size_t>(seq.next)].name.c_str());
        cJSON_AddItemToArray(sequences, s);
    }
    if (doc.autoplay >= 0)
        cJSON_AddStringToObject(
            json.get(), "autoplay", doc.sequences[static_cast<std::size_t>(doc.autoplay)].name.c_str());
    // Adding an item hands its ownership to the parent, so the one JsonPtr frees everything built
    // here.
    cJSON_AddItemToObject(json.get(), "root", nodeJson(doc, doc.root));
    char* printed = cJSON_Print(json.get());
    // The text is copied before it is released. cJSON allocated it, so cJSON_free must release it.
    // If printing fails, the result is just a line break.
    std::string out = printed ? printed : "";
    cJSON_free(printed);
    return out + "\n";
}

} // namespace ccbc
