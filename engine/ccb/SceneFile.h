#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The compiled scene file (".ccbi") as data: what engine/ccb/FORMAT.md describes, parsed
// into plain structures or written from them. No engine objects are made here; the
// SceneReader builds nodes from a parsed Document. Any thread.
namespace engine::scenefile {

constexpr std::uint32_t kVersion = 1;
// Node nesting deeper than this is refused: it bounds the reader's recursion.
constexpr unsigned kMaxDepth = 64;

enum class ValueType : std::uint8_t {
    Position = 1, // x, y, corner, unit
    Size = 2, // x = width, y = height, unit
    Point = 3, // x, y
    ScaleXY = 4, // x, y
    Float = 5, // x
    Bool = 6, // integer 0 or 1
    Color3 = 7, // r, g, b
    Byte = 8, // integer 0..255
    SpriteFrame = 9, // text = sheet ("" for a plain image file), text2 = frame or file
    String = 10, // text
    BlendFunc = 11, // src, dst
    Insets = 12, // x, y, z = width, w = height (the centre slice)
    Integer = 13, // integer
    Callback = 14, // text = selector, target, events
};

// Where a position is measured from, inside the parent's content rectangle.
enum class Corner : std::uint8_t { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
// Points, or percent of the parent's content size.
enum class Unit : std::uint8_t { Points = 0, Percent = 1 };
// Whose member a node becomes, and whose selector a callback names.
enum class Target : std::uint8_t { None = 0, Owner = 1, DocumentRoot = 2 };
// How a keyframe's value goes over to the next keyframe's.
enum class Easing : std::uint8_t { Instant = 0, Linear = 1, EaseIn = 2, EaseOut = 3, EaseInOut = 4 };

struct Value {
    ValueType type = ValueType::Float;
    float x = 0.f, y = 0.f, z = 0.f, w = 0.f;
    std::int32_t integer = 0;
    Corner corner = Corner::BottomLeft;
    Unit unit = Unit::Points;
    std::uint8_t r = 0, g = 0, b = 0;
    std::string text;
    std::string text2;
    std::uint32_t src = 0, dst = 0;
    Target target = Target::None;
    std::uint32_t events = 0;
};

struct Property {
    std::string name;
    Value value;
};

struct Keyframe {
    float time = 0.f;
    Easing easing = Easing::Linear;
    float rate = 2.f; // the exponent of EaseIn, EaseOut and EaseInOut
    Value value;
};

struct Timeline {
    std::uint32_t sequence = 0; // index into Document::sequences
    std::string property;
    ValueType type = ValueType::Float;
    std::vector<Keyframe> keyframes; // times ascending
};

struct NodeDesc {
    std::string className;
    std::string memberName;
    Target memberTarget = Target::None;
    std::vector<Property> properties;
    std::vector<Timeline> timelines;
    std::vector<NodeDesc> children;
};

struct Sequence {
    std::string name;
    float duration = 0.f;
    std::int32_t next = -1; // the sequence chained after this one, -1 for none
};

struct Document {
    std::vector<Sequence> sequences;
    std::int32_t autoplay = -1;
    NodeDesc root;
};

// Parses a compiled file. False with a one-line reason (and the byte offset where it was
// found) for anything that does not follow the format; every count is checked against
// the bytes left before anything is allocated, so work stays bounded by size.
bool parse(const unsigned char* data, std::size_t size, Document& out, std::string& error);

// The compiled bytes of doc (a string table of every distinct string, in first-use
// order). False with a reason when doc breaks a rule the reader would refuse.
bool write(const Document& doc, std::vector<unsigned char>& out, std::string& error);

} // namespace engine::scenefile
