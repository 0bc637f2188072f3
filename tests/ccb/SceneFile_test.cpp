/*
 * Tests the binary scene format in both directions: write turns a Document into bytes and parse
 * turns bytes back into a Document, while SceneReader is run on the corrupt files as well.
 * everyType supplies the valid document that the tests round-trip, cut short, flip or break in one
 * field. The corpus and crash folders supply further input from disk.
 */
#include "engine/ccb/NodeLoaderLibrary.h"
#include "engine/ccb/SceneFile.h"
#include "engine/ccb/SceneReader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

namespace {

using namespace engine;
using namespace engine::scenefile;

const std::filesystem::path kCorpus = std::filesystem::path(COURTSIDE_SOURCE_DIR) / "tests/data/scene_corpus";

// A file that cannot be opened gives an empty vector, not a failure at this point.
std::vector<unsigned char> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

Value value(ValueType type)
{
    Value v;
    v.type = type;
    return v;
}

// One property of every value type, a timeline with each easing, and nesting.
Document everyType()
{
    Document doc;
    // Each entry holds a name, a length in seconds and the index of the sequence that follows:
    // "in" hands over to index 1, and "loop" names itself. The autoplay value is an index into the
    // same list.
    doc.sequences = { { "in", 1.f, 1 }, { "loop", 0.5f, 1 } };
    doc.autoplay = 0;
    doc.root.className = "Node";
    // The order of these calls fixes the indices that the round-trip test reads, from 0 for
    // position to 13 for ccControl, so a property inserted in the middle shifts its checks.
    auto add = [&](const char* name, Value v) { doc.root.properties.push_back({ name, std::move(v) }); };
    Value v = value(ValueType::Position);
    v.x = 10.f, v.y = -2.5f, v.corner = Corner::TopRight, v.unit = Unit::Percent;
    add("position", v);
    v = value(ValueType::Size);
    v.x = 100.f, v.y = 50.f, v.unit = Unit::Percent;
    add("contentSize", v);
    v = value(ValueType::Point);
    v.x = 0.5f, v.y = 1.f;
    add("anchorPoint", v);
    v = value(ValueType::ScaleXY);
    v.x = -1.f, v.y = 2.f;
    add("scale", v);
    v = value(ValueType::Float);
    v.x = 33.f;
    add("rotation", v);
    v = value(ValueType::Bool);
    v.integer = 1;
    add("visible", v);
    v = value(ValueType::Color3);
    v.r = 1, v.g = 2, v.b = 250;
    add("color", v);
    v = value(ValueType::Byte);
    v.integer = 200;
    add("opacity", v);
    v = value(ValueType::SpriteFrame);
    v.text = "sheet.plist", v.text2 = "frame.png";
    add("displayFrame", v);
    v = value(ValueType::String);
    // In UTF-8 the é takes two bytes, which makes 6 bytes for 5 characters; a length counted in
    // characters would cut the text.
    v.text = "héllo";
    add("string", v);
    v = value(ValueType::BlendFunc);
    v.src = 0x302, v.dst = 0x303;
    add("blendFunc", v);
    v = value(ValueType::Insets);
    v.x = 1, v.y = 2, v.z = 3, v.w = 4;
    add("capInsets", v);
    v = value(ValueType::Integer);
    // A negative number shows that the sign survives the encoding.
    v.integer = -7;
    add("tag", v);
    v = value(ValueType::Callback);
    v.text = "onTap", v.target = Target::DocumentRoot, v.events = 6;
    add("ccControl", v);
    Timeline t;
    t.sequence = 1;
    t.property = "rotation";
    t.type = ValueType::Float;
    // Runs through the easings by their enum values 0 to 4. The times go from 0 to 0.4 s, which
    // keeps them inside the 0.5 s of sequence 1 as the writer demands, and the rates differ (1.5
    // to 5.5) so that a mix-up between keyframes would show.
    for (int e = 0; e <= 4; ++e) {
        Keyframe k;
        k.time = 0.1f * static_cast<float>(e);
        k.easing = static_cast<Easing>(e);
        k.rate = 1.5f + static_cast<float>(e);
        k.value = value(ValueType::Float);
        k.value.x = static_cast<float>(e * 10);
        t.keyframes.push_back(k);
    }
    doc.root.timelines.push_back(t);
    NodeDesc child;
    child.className = "Sprite";
    child.memberName = "hero";
    child.memberTarget = Target::Owner;
    doc.root.children.push_back(child);
    return doc;
}

TEST(SceneFile, EveryValueTypeSurvivesWriteAndParse)
{
    const Document doc = everyType();
    std::vector<unsigned char> bytes, again;
    std::string error;
    ASSERT_TRUE(write(doc, bytes, error)) << error;
    Document parsed;
    ASSERT_TRUE(parse(bytes.data(), bytes.size(), parsed, error)) << error;
    // Writing the parsed document again and comparing the bytes also covers stored fields that
    // have no check of their own below.
    ASSERT_TRUE(write(parsed, again, error));
    EXPECT_EQ(bytes, again);

    ASSERT_EQ(parsed.root.properties.size(), 14u);
    const auto& p = parsed.root.properties;
    EXPECT_EQ(p[0].value.corner, Corner::TopRight);
    EXPECT_EQ(p[0].value.unit, Unit::Percent);
    EXPECT_FLOAT_EQ(p[0].value.y, -2.5f);
    EXPECT_EQ(p[6].value.b, 250);
    EXPECT_EQ(p[7].value.integer, 200);
    EXPECT_EQ(p[8].value.text, "sheet.plist");
    EXPECT_EQ(p[8].value.text2, "frame.png");
    EXPECT_EQ(p[9].value.text, "héllo");
    EXPECT_EQ(p[10].value.dst, 0x303u);
    EXPECT_FLOAT_EQ(p[11].value.w, 4.f);
    EXPECT_EQ(p[12].value.integer, -7);
    EXPECT_EQ(p[13].value.target, Target::DocumentRoot);
    EXPECT_EQ(p[13].value.events, 6u);
    ASSERT_EQ(parsed.root.timelines.size(), 1u);
    EXPECT_EQ(parsed.root.timelines[0].keyframes[4].easing, Easing::EaseInOut);
    EXPECT_FLOAT_EQ(parsed.root.timelines[0].keyframes[2].rate, 3.5f);
    EXPECT_EQ(parsed.sequences[1].next, 1);
    EXPECT_EQ(parsed.autoplay, 0);
    EXPECT_EQ(parsed.root.children.at(0).memberName, "hero");
    EXPECT_EQ(parsed.root.children.at(0).memberTarget, Target::Owner);
}

// Every file of the corpus is refused with its reason, by the parser and by the reader
// (one log line, a null root).
TEST(SceneFile, CorruptCorpusIsRefusedWithItsReason)
{
    std::ifstream expected(kCorpus / "expected.txt");
    std::string line;
    int files = 0;
    while (std::getline(expected, line)) {
        // Each line holds a file name, a tab and the text that the error must contain.
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::string name = line.substr(0, tab), reason = line.substr(tab + 1);
        const auto bytes = readBytes(kCorpus / name);
        Document doc;
        std::string error;
        const bool parsed = parse(bytes.data(), bytes.size(), doc, error);
        // The capture starts after the direct parse, so the lines it holds come from the reader.
        testsupport::LogCapture logs;
        auto* reader = new SceneReader(NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
        Node* root = reader->readNodeGraphFromData(bytes.data(), bytes.size(), nullptr, Size(640, 960), name);
        EXPECT_EQ(root, nullptr) << name;
        EXPECT_EQ(reader->getAnimationManager(), nullptr) << name;
        EXPECT_TRUE(logs.containsSubstring("scene file " + name + ": ")) << name;
        EXPECT_TRUE(logs.containsSubstring(reason)) << name << " should say: " << reason;
        // The reader turns these down for what building the nodes needs, a known class or an
        // image, which parse does not check. Any other file that parse accepts fails the test, and
        // a file that parse refuses must give the expected reason there too.
        const bool readerOnly = name == "unknown_node_class.ccbi" || name == "menu_item_without_image.ccbi"
            || name == "menu_item_missing_image.ccbi";
        if (parsed)
            EXPECT_TRUE(readerOnly) << name << ": only the reader should refuse it";
        else
            EXPECT_NE(error.find(reason), std::string::npos) << name << ": " << error;
        reader->release();
        ++files;
    }
    // A missing or shortened expected.txt would let the loop pass with little or no work; the
    // lower bound on the count catches that.
    EXPECT_GE(files, 20);
    // The control case: a parser that refused everything would pass the loop above but not this.
    const auto valid = readBytes(kCorpus / "valid_minimal.ccbi.ok");
    Document doc;
    std::string error;
    EXPECT_TRUE(parse(valid.data(), valid.size(), doc, error)) << error;
}

// Every prefix of a valid file and a few thousand deterministic byte flips: the parser
// answers each (the sanitizer build checks it never reads outside the buffer).
TEST(SceneFile, TruncationsAndFlipsNeverCrash)
{
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(write(everyType(), bytes, error));
    Document doc;
    // Length 0 hands parse an empty buffer, and the loop stops one byte short of the full file,
    // the one length that must be accepted.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(parse(prefix.data(), prefix.size(), doc, error)) << "prefix of " << n << " bytes";
    }
    // The standard fixes the output of mt19937 for a given seed, so a failing round comes back on
    // every run.
    std::mt19937 random(19);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        auto copy = bytes;
        // The three writes may hit the same byte or store the value already there, and a changed
        // coordinate is still a valid file. A single round may therefore be accepted or refused.
        for (int k = 0; k < 3; ++k)
            copy[random() % copy.size()] = static_cast<unsigned char>(random());
        if (parse(copy.data(), copy.size(), doc, error))
            ++accepted;
    }
    // Asks only that at least one round was refused, which shows that the flips do reach checks in
    // the parser.
    EXPECT_LT(accepted, 4000);
}

// Inputs that once crashed the fuzzer (scripts/fuzz-scene puts them here) are answered.
TEST(SceneFile, FuzzerFindingsAreAnswered)
{
    const auto folder = std::filesystem::path(COURTSIDE_SOURCE_DIR) / "tests/data/scene_crashes";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no fuzzer findings";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const auto bytes = readBytes(entry.path());
        Document doc;
        std::string error;
        // Refusing such a file is a good answer. One that is accepted must also get past the
        // writer, so parse may not let through a document that write rejects.
        if (parse(bytes.data(), bytes.size(), doc, error)) {
            std::vector<unsigned char> again;
            EXPECT_TRUE(write(doc, again, error)) << entry.path() << ": " << error;
        }
    }
}

// Each case starts again from a fresh everyType and breaks one field, so the refusal can only come
// from that field: a next index of 7 with two sequences, a keyframe that is too late, and a child
// without a class name.
TEST(SceneFile, WriterRefusesWhatTheReaderWould)
{
    std::vector<unsigned char> bytes;
    std::string error;
    Document doc = everyType();
    doc.sequences[0].next = 7;
    EXPECT_FALSE(write(doc, bytes, error));
    doc = everyType();
    doc.root.timelines[0].keyframes[1].time = 0.9f; // past the 0.5 s sequence
    EXPECT_FALSE(write(doc, bytes, error));
    doc = everyType();
    doc.root.children[0].className.clear();
    EXPECT_FALSE(write(doc, bytes, error));
}

} // namespace
