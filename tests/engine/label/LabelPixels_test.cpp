// Label pixels, fingerprinted: each case draws TrueType labels into a headless frame and
// compares a hash of the whole frame with the one recorded when it was last checked by
// eye. Any change to how text is laid out, rasterised, uploaded or drawn shows here, even
// a one-level rounding difference no ink count would notice. The figures depend on the
// installed FreeType, fonts and Mesa (scripts/packages.txt); when one of those moves,
// look at the PNG the failure names and record the new figure.
#include "engine/label/LabelTTF.h"

#include "support/HeadlessGL.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace {

using engine::Color3B;
using engine::LabelTTF;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;
using testsupport::HeadlessGL;

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

struct PixelCase {
    const char* name;
    std::function<LabelTTF*()> make;
    std::uint64_t fingerprint;
};

void PrintTo(const PixelCase& c, std::ostream* os)
{
    *os << c.name;
}

LabelTTF* colouredLabel()
{
    LabelTTF* label = LabelTTF::create("Tint", "DejaVu Sans", 24);
    if (!label)
        return nullptr;
    label->setFontFillColor(Color3B { 255, 160, 20 }, true);
    label->setColor(Color3B { 120, 255, 200 });
    label->setOpacity(200);
    return label;
}

LabelTTF* strokedLabel()
{
    LabelTTF* label = LabelTTF::create("Stroke", "DejaVu Sans", 22);
    if (label)
        label->enableStroke(Color3B { 255, 0, 0 }, 2.5f);
    return label;
}

const PixelCase kCases[] = {
    { "Plain", [] { return LabelTTF::create("Score 1234", "DejaVu Sans", 24); }, 0x4497d3372d9aea93 },
    { "Chinese", [] { return LabelTTF::create("篮球比赛第四节", "Noto Sans CJK SC:bold", 20); },
        0xd378d15f878f49ea },
    { "ChineseFallback", [] { return LabelTTF::create("01天01小时", "DejaVu Sans", 18); },
        0x192225321c4bf7f2 },
    { "Wrapped",
        [] {
            return LabelTTF::create(
                "word word wordy words", "DejaVu Sans", 14, Size(70, 0), TextHAlignment::Left);
        },
        0x7455474538b4741e },
    { "CentredInABox",
        [] {
            return LabelTTF::create(
                "ab\ncd", "DejaVu Sans", 14, Size(120, 60), TextHAlignment::Center, TextVAlignment::Center);
        },
        0xf6d298ef56eb48d4 },
    { "RightBottomInABox",
        [] {
            return LabelTTF::create(
                "right", "DejaVu Sans", 14, Size(120, 60), TextHAlignment::Right, TextVAlignment::Bottom);
        },
        0x5dfa025a62091754 },
    { "Coloured", colouredLabel, 0x0a343f8a835bef25 },
    { "Stroked", strokedLabel, 0xae46de917f8d69e3 },
    { "SevenPixels", [] { return LabelTTF::create("tiny text 0123", "DejaVu Sans", 7); },
        0x5ca3dfa56b25e094 },
    { "NinetySixPixels", [] { return LabelTTF::create("Ag", "DejaVu Sans", 96); }, 0x2f4dc71f16495447 },
};

class LabelPixels : public ::testing::TestWithParam<PixelCase> {
protected:
    HeadlessGL m_gl { 240, 128 };
};

TEST_P(LabelPixels, FrameMatchesTheRecordedFingerprint)
{
    REQUIRE_GL(m_gl);
    const PixelCase& c = GetParam();
    m_gl.beginFrame();
    LabelTTF* label = c.make();
    ASSERT_NE(label, nullptr);
    // At a whole point and at a fractional one: the texture is sampled between texels too.
    label->setAnchorPoint(engine::Point(0, 0));
    label->setPosition(engine::Point(3, 2));
    label->visit();
    label->setPosition(engine::Point(121.5f, 60.25f));
    label->visit();
    engine::CapturedFrame frame = m_gl.read();
    std::uint64_t got = fnv1a(frame.pixels);
    if (got != c.fingerprint) {
        std::string path = ::testing::TempDir() + "label-" + c.name + ".png";
        engine::writePng(path, frame);
        ADD_FAILURE() << c.name << ": fingerprint 0x" << std::hex << got << ", recorded 0x" << c.fingerprint
                      << "; the frame is in " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelPixels, ::testing::ValuesIn(kCases),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
