/*
 * Reads and writes the binary form of a scene: a header, a string table, the sequences, the
 * autoplay index and then the node tree from the root down, with multi-byte numbers stored low
 * byte first. Parsing goes through a bounds-checked cursor that remembers its first error, and its
 * steps follow file order because later parts refer back to earlier ones: names are indices into
 * the string table, and keyframe times are limited by sequence durations. Writing checks the
 * document, gathers its strings, then emits the bytes. The two halves must stay in step field by
 * field.
 */
#include "engine/ccb/SceneFile.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace engine::scenefile {

namespace {

constexpr unsigned char kMagic[4] = { 'C', 'S', 'B', 'I' };
// Smallest encodings, used to refuse counts the remaining bytes cannot hold.
constexpr std::size_t kMinString = 4;
// A name index, the duration and the chained index, four bytes each.
constexpr std::size_t kMinSequence = 12;
constexpr std::size_t kMinProperty = 6; // name, type, a one-byte payload
// Sequence index, property name, type byte and keyframe count: 4 + 4 + 1 + 4.
constexpr std::size_t kMinTimeline = 13;
// Time, easing byte, rate and a one-byte payload: 4 + 1 + 4 + 1.
constexpr std::size_t kMinKeyframe = 10;
// Class name, member name, target byte and the counts of three empty lists: 4 + 4 + 1 + 12.
constexpr std::size_t kMinNode = 21;

// Cursor over the caller's bytes, which are not copied and must outlive it. Once an error is set,
// further reads fail too, so callers can chain reads with && and look at the error at the end.
class Input {
public:
    Input(const unsigned char* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    std::size_t offset() const { return m_offset; }
    // Cannot wrap below zero: the offset moves only after a read has been checked against this.
    std::size_t left() const { return m_size - m_offset; }
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

    // Keeps the first reason, since later ones would only follow from it. Always returns false, so
    // a caller can return the call itself. The reported offset is where the cursor stands: past a
    // value that was read and then rejected, but at the start of a read that ran out of bytes.
    bool fail(const std::string& reason)
    {
        if (m_error.empty())
            m_error = reason + " at byte " + std::to_string(m_offset);
        return false;
    }

    bool bytes(void* out, std::size_t n)
    {
        if (failed())
            return false;
        if (left() < n)
            return fail("file ends early");
        std::memcpy(out, m_data + m_offset, n);
        m_offset += n;
        return true;
    }
    bool u8(std::uint8_t& v) { return bytes(&v, 1); }
    bool u16(std::uint16_t& v)
    {
        unsigned char b[2] = {};
        if (!bytes(b, 2))
            return false;
        // Independent of the host's byte order: bytes 0x2C 0x01 give 44 + 256 = 300.
        v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        unsigned char b[4] = {};
        if (!bytes(b, 4))
            return false;
        // Each byte is widened to unsigned before its shift; a plain int shifted by 24 could run
        // into the sign bit.
        v = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8)
            | (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }
    bool i32(std::int32_t& v)
    {
        std::uint32_t u = 0;
        if (!u32(u))
            return false;
        // Copies the bit pattern, so 0xFFFFFFFF becomes -1, the value used for sequence indices
        // that point nowhere in the list.
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool f32(float& v)
    {
        std::uint32_t u = 0;
        if (!u32(u))
            return false;
        std::memcpy(&v, &u, 4);
        // Refusing NaN here lets the parser write its range tests as plain comparisons; "less
        // than" and "greater than" are both false for NaN and would let it through.
        if (!std::isfinite(v))
            return fail("a number is not finite");
        return true;
    }
    // A count whose elements take at least minSize bytes each.
    bool count(std::uint32_t& n, std::size_t minSize, const char* what)
    {
        if (!u32(n))
            return false;
        // Dividing, rather than multiplying n by minSize, avoids overflow. With 30 bytes left and
        // 13 per element at most 2 are accepted, so a corrupt count fails here before the caller
        // sizes a vector by it.
        if (static_cast<std::size_t>(n) > left() / minSize)
            return fail(std::string("too many ") + what + " (" + std::to_string(n) + ") for the bytes left");
        return true;
    }
    bool text(std::string& out, std::size_t n)
    {
        if (failed())
            return false;
        if (left() < n)
            return fail("file ends early");
        out.assign(reinterpret_cast<const char*>(m_data + m_offset), n);
        m_offset += n;
        return true;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_offset = 0;
    std::string m_error;
};

// Builds a Document from the cursor. Each step returns false as soon as a read or check fails,
// which can leave the document partly filled.
class Parser {
public:
    Parser(const unsigned char* data, std::size_t size)
        : m_in(data, size)
    {
    }

    bool run(Document& doc, std::string& error)
    {
        // The chain stops at the first failure. strings() has to precede whatever resolves a name,
        // and sequences() the nodes whose timelines it bounds. The root counts as depth 1.
        const bool ok = header() && strings() && sequences(doc) && m_in.i32(doc.autoplay)
            && checkAutoplay(doc) && node(doc.root, 1) && end();
        if (!ok)
            error = m_in.error();
        return ok;
    }

private:
    bool header()
    {
        unsigned char magic[4] = {};
        std::uint16_t version = 0;
        std::uint16_t reserved = 0;
        if (!m_in.bytes(magic, 4))
            return false;
        if (std::memcmp(magic, kMagic, 4) != 0)
            return m_in.fail("not a compiled scene file (bad magic)");
        // The second field is read to step over it and its value is not checked; Writer puts zero
        // there.
        if (!m_in.u16(version) || !m_in.u16(reserved))
            return false;
        if (version != kVersion)
            return m_in.fail("unsupported version " + std::to_string(version) + " (this reader reads "
                + std::to_string(kVersion) + ")");
        return true;
    }

    bool strings()
    {
        std::uint32_t n = 0;
        if (!m_in.count(n, kMinString, "strings"))
            return false;
        m_strings.resize(n);
        for (auto& s : m_strings) {
            std::uint32_t length = 0;
            if (!m_in.u32(length))
                return false;
            // text() would refuse this length as well; testing it first gives a message that names
            // the string as the cause.
            if (length > m_in.left())
                return m_in.fail("string longer than the bytes left");
            if (!m_in.text(s, length))
                return false;
        }
        return true;
    }

    // Resolves a four-byte index into the table read by strings(). Even an empty name needs an
    // entry there, because nothing but an index can stand for it in the file.
    bool string(std::string& out)
    {
        std::uint32_t index = 0;
        if (!m_in.u32(index))
            return false;
        if (index >= m_strings.size())
            return m_in.fail("string index " + std::to_string(index) + " out of range ("
                + std::to_string(m_strings.size()) + " strings)");
        out = m_strings[index];
        return true;
    }

    bool sequences(Document& doc)
    {
        std::uint32_t n = 0;
        if (!m_in.count(n, kMinSequence, "sequences"))
            return false;
        doc.sequences.resize(n);
        for (auto& seq : doc.sequences) {
            if (!string(seq.name) || !m_in.f32(seq.duration) || !m_in.i32(seq.next))
                return false;
            if (seq.duration < 0.f)
                return m_in.fail("negative sequence duration");
            // Tested against the full count, so a sequence may chain to a later one or to itself.
            // With 3 sequences, -1 to 2 pass.
            if (seq.next < -1 || seq.next >= static_cast<std::int32_t>(n))
                return m_in.fail("chained sequence " + std::to_string(seq.next) + " out of range");
        }
        // Kept in the parser because node() and timeline() are not given the document.
        m_durations.reserve(n);
        for (const auto& seq : doc.sequences)
            m_durations.push_back(seq.duration);
        return true;
    }

    // Same range as a chained index; with no sequences, only -1 passes.
    bool checkAutoplay(const Document& doc)
    {
        if (doc.autoplay < -1 || doc.autoplay >= static_cast<std::int32_t>(doc.sequences.size()))
            return m_in.fail("autoplay sequence " + std::to_string(doc.autoplay) + " out of range");
        return true;
    }

    // max is inclusive. Callers cast the byte to an enum or store it as a flag, so the range has
    // to be enforced before that.
    bool enumByte(std::uint8_t& v, std::uint8_t max, const char* what)
    {
        if (!m_in.u8(v))
            return false;
        if (v > max)
            return m_in.fail(std::string("bad ") + what + " " + std::to_string(v));
        return true;
    }

    // Decodes one value by v.type, which the caller must have set; fields the type does not use
    // are left as they were. Sizes vary: a Position takes 4 + 4 + 1 + 1 = 10 bytes, a Bool takes
    // 1. No length is stored, so if this and Writer::payload() disagree on a type, everything
    // after such a value is read from the wrong offset.
    bool payload(Value& v)
    {
        std::uint8_t byte = 0;
        switch (v.type) {
        case ValueType::Position:
            if (!m_in.f32(v.x) || !m_in.f32(v.y) || !enumByte(byte, 3, "corner"))
                return false;
            v.corner = static_cast<Corner>(byte);
            if (!enumByte(byte, 1, "unit"))
                return false;
            v.unit = static_cast<Unit>(byte);
            return true;
        case ValueType::Size:
            if (!m_in.f32(v.x) || !m_in.f32(v.y) || !enumByte(byte, 1, "unit"))
                return false;
            v.unit = static_cast<Unit>(byte);
            return true;
        case ValueType::Point:
        case ValueType::ScaleXY:
            return m_in.f32(v.x) && m_in.f32(v.y);
        case ValueType::Float:
            return m_in.f32(v.x);
        case ValueType::Bool:
            if (!enumByte(byte, 1, "boolean"))
                return false;
            v.integer = byte;
            return true;
        case ValueType::Color3:
            return m_in.u8(v.r) && m_in.u8(v.g) && m_in.u8(v.b);
        case ValueType::Byte:
            if (!m_in.u8(byte))
                return false;
            v.integer = byte;
            return true;
        case ValueType::SpriteFrame:
            return string(v.text) && string(v.text2);
        case ValueType::String:
            return string(v.text);
        case ValueType::BlendFunc:
            return m_in.u32(v.src) && m_in.u32(v.dst);
        case ValueType::Insets:
            return m_in.f32(v.x) && m_in.f32(v.y) && m_in.f32(v.z) && m_in.f32(v.w);
        case ValueType::Integer:
            return m_in.i32(v.integer);
        case ValueType::Callback:
            if (!string(v.text) || !m_in.u8(byte))
                return false;
            // Narrower than the member target in node(), where 0 is accepted too.
            if (byte != 1 && byte != 2)
                return m_in.fail("bad callback target " + std::to_string(byte));
            v.target = static_cast<Target>(byte);
            return m_in.u32(v.events);
        }
        // Reached only for a type without a case above.
        return m_in.fail("unknown value type " + std::to_string(static_cast<int>(v.type)));
    }

    bool valueType(ValueType& type)
    {
        std::uint8_t byte = 0;
        if (!m_in.u8(byte))
            return false;
        // The limit matches the fourteen cases in payload(). A new type needs a case there and in
        // Writer::payload(), an entry in collectValue() if it holds text, and a higher limit here.
        if (byte < 1 || byte > 14)
            return m_in.fail("unknown value type " + std::to_string(byte));
        type = static_cast<ValueType>(byte);
        return true;
    }

    // Reads the keyframes of one property in one sequence. The value type is stored once for the
    // whole timeline.
    bool timeline(Timeline& t)
    {
        std::uint32_t n = 0;
        if (!m_in.u32(t.sequence))
            return false;
        // Has to come before the loop below, which indexes m_durations with this value unchecked.
        if (t.sequence >= m_durations.size())
            return m_in.fail("timeline sequence " + std::to_string(t.sequence) + " out of range");
        if (!string(t.property) || !valueType(t.type) || !m_in.count(n, kMinKeyframe, "keyframes"))
            return false;
        if (n == 0)
            return m_in.fail("timeline without keyframes");
        t.keyframes.resize(n);
        // Starting at zero makes the order test reject a negative first time as well.
        float previous = 0.f;
        for (auto& k : t.keyframes) {
            std::uint8_t easing = 0;
            if (!m_in.f32(k.time) || !enumByte(easing, 4, "easing") || !m_in.f32(k.rate))
                return false;
            k.easing = static_cast<Easing>(easing);
            // Equal times are allowed. In a sequence of duration 2, times 0, 0.5, 0.5, 2 pass,
            // while 0.4 after 0.5 fails and so does 2.1.
            if (k.time < previous || k.time > m_durations[t.sequence])
                return m_in.fail("keyframe time out of order or past the sequence's end");
            if (k.rate <= 0.f)
                return m_in.fail("easing rate not positive");
            previous = k.time;
            // Set before payload(), which picks the byte layout from it.
            k.value.type = t.type;
            if (!payload(k.value))
                return false;
        }
        return true;
    }

    // Reads a node and, by recursion, its subtree: names, target, properties, timelines, then
    // children, each list led by its count. Lists are sized before their loops and filled in
    // place, so the references handed to the nested calls stay valid.
    bool node(NodeDesc& n, unsigned depth)
    {
        // Tested before anything is read, so the file cannot drive the recursion deeper than one
        // call past the limit. As the root is at 1, kMaxDepth is the number of levels allowed.
        if (depth > kMaxDepth)
            return m_in.fail("nodes nested deeper than " + std::to_string(kMaxDepth));
        std::uint8_t target = 0;
        std::uint32_t count = 0;
        if (!string(n.className) || !string(n.memberName) || !enumByte(target, 2, "member target"))
            return false;
        // Only the class name is required; an empty member name is accepted.
        if (n.className.empty())
            return m_in.fail("node without a class name");
        n.memberTarget = static_cast<Target>(target);
        if (!m_in.count(count, kMinProperty, "properties"))
            return false;
        n.properties.resize(count);
        for (auto& p : n.properties)
            if (!string(p.name) || !valueType(p.value.type) || !payload(p.value))
                return false;
        if (!m_in.count(count, kMinTimeline, "timelines"))
            return false;
        n.timelines.resize(count);
        for (auto& t : n.timelines)
            if (!timeline(t))
                return false;
        if (!m_in.count(count, kMinNode, "children"))
            return false;
        n.children.resize(count);
        for (auto& child : n.children)
            if (!node(child, depth + 1))
                return false;
        return true;
    }

    // Leftover bytes mean that the counts and the file's length disagree, so they are an error and
    // not ignored.
    bool end()
    {
        if (m_in.left() != 0)
            return m_in.fail(std::to_string(m_in.left()) + " bytes after the root node");
        return true;
    }

    Input m_in;
    // Filled by strings(); a name elsewhere in the file is a position in this table.
    std::vector<std::string> m_strings;
    std::vector<float> m_durations;
};

// Emits a Document in the layout Parser reads. Meant for one run: the table and index are not
// cleared, so a second run would carry over the first one's strings.
class Writer {
public:
    bool run(const Document& doc, std::vector<unsigned char>& out, std::string& error)
    {
        // Comes before out is cleared, so a refused document leaves the caller's buffer as it was.
        if (!check(doc, error))
            return false;
        // Collect the strings first so the table precedes every use.
        collect(doc);
        out.clear();
        for (unsigned char c : kMagic)
            out.push_back(c);
        u16(out, static_cast<std::uint16_t>(kVersion));
        u16(out, 0);
        u32(out, static_cast<std::uint32_t>(m_table.size()));
        for (const auto& s : m_table) {
            u32(out, static_cast<std::uint32_t>(s.size()));
            for (char c : s)
                out.push_back(static_cast<unsigned char>(c));
        }
        u32(out, static_cast<std::uint32_t>(doc.sequences.size()));
        for (const auto& seq : doc.sequences) {
            str(out, seq.name);
            f32(out, seq.duration);
            i32(out, seq.next);
        }
        i32(out, doc.autoplay);
        node(out, doc.root);
        return true;
    }

private:
    bool check(const Document& doc, std::string& error)
    {
        const auto count = static_cast<std::int32_t>(doc.sequences.size());
        // The duration test is negated so that NaN, for which the comparison is false, is refused
        // along with negative values.
        for (const auto& seq : doc.sequences)
            if (seq.next < -1 || seq.next >= count || !(seq.duration >= 0.f)) {
                error = "sequence \"" + seq.name + "\": bad duration or chained sequence";
                return false;
            }
        if (doc.autoplay < -1 || doc.autoplay >= count) {
            error = "autoplay sequence out of range";
            return false;
        }
        return checkNode(doc, doc.root, 1, error);
    }

    // Walks the tree with the same depth count as Parser::node(), the root being 1. The error
    // names the timeline's property, as there is no byte offset to report.
    bool checkNode(const Document& doc, const NodeDesc& n, unsigned depth, std::string& error)
    {
        if (depth > kMaxDepth) {
            error = "nodes nested deeper than " + std::to_string(kMaxDepth);
            return false;
        }
        if (n.className.empty()) {
            error = "node without a class name";
            return false;
        }
        for (const auto& t : n.timelines) {
            // The sequence index is checked first because the loop below uses it to look up the
            // duration.
            if (t.sequence >= doc.sequences.size() || t.keyframes.empty()) {
                error = "timeline of \"" + t.property + "\": bad sequence or no keyframes";
                return false;
            }
            float previous = 0.f;
            for (const auto& k : t.keyframes) {
                if (k.time < previous || k.time > doc.sequences[t.sequence].duration || !(k.rate > 0.f)) {
                    error = "timeline of \"" + t.property
                        + "\": keyframe times must ascend within the sequence";
                    return false;
                }
                previous = k.time;
            }
        }
        for (const auto& child : n.children)
            if (!checkNode(doc, child, depth + 1, error))
                return false;
        return true;
    }

    // Gives s the next free index the first time it is seen; a repeat keeps its old one. The table
    // size is taken before the push, so it is the slot s will fill: adding "a", "b", "a" gives 0,
    // 1 and no third entry.
    void add(const std::string& s)
    {
        if (m_index.emplace(s, static_cast<std::uint32_t>(m_table.size())).second)
            m_table.push_back(s);
    }
    void collectValue(const Value& v)
    {
        if (v.type == ValueType::SpriteFrame) {
            add(v.text);
            add(v.text2);
        } else if (v.type == ValueType::String || v.type == ValueType::Callback) {
            add(v.text);
        }
    }
    // The order of the visits only decides the numbering. An empty member name is added too, since
    // str() needs an index for it.
    void collectNode(const NodeDesc& n)
    {
        add(n.className);
        add(n.memberName);
        for (const auto& p : n.properties) {
            add(p.name);
            collectValue(p.value);
        }
        for (const auto& t : n.timelines) {
            add(t.property);
            for (const auto& k : t.keyframes)
                collectValue(k.value);
        }
        for (const auto& child : n.children)
            collectNode(child);
    }
    void collect(const Document& doc)
    {
        for (const auto& seq : doc.sequences)
            add(seq.name);
        collectNode(doc.root);
    }

    static void u8(std::vector<unsigned char>& out, unsigned v)
    {
        out.push_back(static_cast<unsigned char>(v));
    }
    static void u16(std::vector<unsigned char>& out, std::uint16_t v)
    {
        u8(out, v & 0xffu);
        u8(out, (v >> 8) & 0xffu);
    }
    // Mirrors Input::u32(): 300 goes out as 2C 01 00 00.
    static void u32(std::vector<unsigned char>& out, std::uint32_t v)
    {
        for (int shift = 0; shift < 32; shift += 8)
            u8(out, (v >> shift) & 0xffu);
    }
    static void i32(std::vector<unsigned char>& out, std::int32_t v)
    {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        u32(out, u);
    }
    static void f32(std::vector<unsigned char>& out, float v)
    {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        u32(out, u);
    }
    // Writes the index, not the text. at() throws for a string that collect() did not add, so a
    // new string field has to be added to the collecting pass as well.
    void str(std::vector<unsigned char>& out, const std::string& s) { u32(out, m_index.at(s)); }

    // Field order and widths mirror Parser::payload(). The type itself is written by node(), once
    // per property or timeline.
    void payload(std::vector<unsigned char>& out, const Value& v)
    {
        switch (v.type) {
        case ValueType::Position:
            f32(out, v.x);
            f32(out, v.y);
            u8(out, static_cast<unsigned>(v.corner));
            u8(out, static_cast<unsigned>(v.unit));
            break;
        case ValueType::Size:
            f32(out, v.x);
            f32(out, v.y);
            u8(out, static_cast<unsigned>(v.unit));
            break;
        case ValueType::Point:
        case ValueType::ScaleXY:
            f32(out, v.x);
            f32(out, v.y);
            break;
        case ValueType::Float:
            f32(out, v.x);
            break;
        case ValueType::Bool:
            // Any nonzero value becomes 1, as the parser refuses a larger byte.
            u8(out, v.integer != 0 ? 1u : 0u);
            break;
        case ValueType::Color3:
            u8(out, v.r);
            u8(out, v.g);
            u8(out, v.b);
            break;
        case ValueType::Byte:
            // Keeps the low eight bits: 300 would be written as 44.
            u8(out, static_cast<unsigned>(v.integer) & 0xffu);
            break;
        case ValueType::SpriteFrame:
            str(out, v.text);
            str(out, v.text2);
            break;
        case ValueType::String:
            str(out, v.text);
            break;
        case ValueType::BlendFunc:
            u32(out, v.src);
            u32(out, v.dst);
            break;
        case ValueType::Insets:
            f32(out, v.x);
            f32(out, v.y);
            f32(out, v.z);
            f32(out, v.w);
            break;
        case ValueType::Integer:
            i32(out, v.integer);
            break;
        case ValueType::Callback:
            str(out, v.text);
            // The parser accepts just 1 and 2 here, so a target other than DocumentRoot is written
            // as 1.
            u8(out, v.target == Target::DocumentRoot ? 2u : 1u);
            u32(out, v.events);
            break;
        }
    }

    // Parent first, then children, as Parser::node() expects. A node with no properties, timelines
    // or children ends after three zero counts, 21 bytes in all, which is kMinNode.
    void node(std::vector<unsigned char>& out, const NodeDesc& n)
    {
        str(out, n.className);
        str(out, n.memberName);
        u8(out, static_cast<unsigned>(n.memberTarget));
        u32(out, static_cast<std::uint32_t>(n.properties.size()));
        for (const auto& p : n.properties) {
            str(out, p.name);
            u8(out, static_cast<unsigned>(p.value.type));
            payload(out, p.value);
        }
        u32(out, static_cast<std::uint32_t>(n.timelines.size()));
        for (const auto& t : n.timelines) {
            u32(out, t.sequence);
            str(out, t.property);
            u8(out, static_cast<unsigned>(t.type));
            u32(out, static_cast<std::uint32_t>(t.keyframes.size()));
            for (const auto& k : t.keyframes) {
                f32(out, k.time);
                u8(out, static_cast<unsigned>(k.easing));
                f32(out, k.rate);
                Value v = k.value;
                v.type = t.type;
                payload(out, v);
            }
        }
        u32(out, static_cast<std::uint32_t>(n.children.size()));
        for (const auto& child : n.children)
            node(out, child);
    }

    std::vector<std::string> m_table;
    // Position of each string in m_table, so that repeats are found without scanning the table.
    std::unordered_map<std::string, std::uint32_t> m_index;
};

} // namespace

// Resets out first, so nothing of its old content survives even a failure; after one it may be
// partly filled and should not be used. Null with size 0 gets past the test below and fails in the
// header as a file that ends early.
bool parse(const unsigned char* data, std::size_t size, Document& out, std::string& error)
{
    out = Document();
    if (!data && size != 0) {
        error = "no data";
        return false;
    }
    Parser parser(data, size);
    return parser.run(out, error);
}

// Uses a new Writer for each call, so the string table starts empty. error is set only when this
// returns false.
bool write(const Document& doc, std::vector<unsigned char>& out, std::string& error)
{
    Writer writer;
    return writer.run(doc, out, error);
}

} // namespace engine::scenefile
