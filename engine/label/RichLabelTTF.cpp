/*
 * Shows text with colour and size tags as a set of LabelTTF children. parse cuts the markup into
 * runs of one style, and rebuild makes a label for each run, gathers the labels into lines and
 * places them from the top down. Each change of markup or width discards the labels and builds
 * them again, so a pointer from getRunAt should not be kept across setString or setMaxWidth.
 * Wrapping happens between runs, never inside one.
 */
#include "engine/label/RichLabelTTF.h"

#include "engine/label/LabelTTF.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

// The base size is cut to this limit, whereas a size tag above it is not accepted as a tag.
constexpr float kMaxSize = 200.f;

// Takes exactly six hex digits, red first: "ff8000" gives 255, 128, 0. On failure out is left
// unchanged.
bool hexColor(const std::string& s, Color3B& out)
{
    if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long v = std::strtoul(s.c_str(), nullptr, 16);
    out = Color3B { static_cast<std::uint8_t>((v >> 16) & 0xffu), static_cast<std::uint8_t>((v >> 8) & 0xffu),
        static_cast<std::uint8_t>(v & 0xffu) };
    return true;
}

bool fontSize(const std::string& s, float& out)
{
    // At most three digits, so atoi cannot overflow. "0" and "201" pass this test but fail the
    // range below, with out already written, so callers must use out only on true.
    if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = static_cast<float>(std::atoi(s.c_str()));
    return out >= 1.f && out <= kMaxSize;
}

} // namespace

RichLabelTTF* RichLabelTTF::create(
    const std::string& markup, const std::string& fontName, float fontSize, float maxWidth)
{
    auto* label = new RichLabelTTF();
    if (!label->initWithMarkup(markup, fontName, fontSize, maxWidth)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool RichLabelTTF::initWithMarkup(
    const std::string& markup, const std::string& fontName, float size, float maxWidth)
{
    if (!Node::init())
        return false;
    setAnchorPoint(Point(0.f, 1.f));
    m_fontName = fontName;
    // A size that is zero, negative or NaN becomes 24.
    m_fontSize = size > 0.f ? std::min(size, kMaxSize) : 24.f;
    // Zero means no wrapping, and negative widths are treated the same.
    m_maxWidth = std::max(0.f, maxWidth);
    m_markup = markup;
    rebuild();
    return true;
}

void RichLabelTTF::setString(const std::string& markup)
{
    m_markup = markup;
    rebuild();
}

void RichLabelTTF::setMaxWidth(float width)
{
    m_maxWidth = std::max(0.f, width);
    rebuild();
}

LabelTTF* RichLabelTTF::getRunAt(unsigned index) const
{
    return index < m_runs.size() ? m_runs[index] : nullptr;
}

std::vector<RichLabelTTF::Run> RichLabelTTF::parse(
    const std::string& markup, const Color3B& color, float size)
{
    std::vector<Run> runs;
    // Colour and size have separate stacks, so their tags may overlap without nesting. The bottom
    // entries are the defaults and are never popped.
    std::vector<Color3B> colors { color };
    std::vector<float> sizes { size };
    std::string text;
    bool breakPending = false;
    // Ends the current run in the style on top of the stacks, so it must run before a tag changes
    // them. A pending break waits until a run has text to carry it: in "a\n<s=30>b" it goes to b.
    const auto flush = [&] {
        if (!text.empty())
            runs.push_back({ text, colors.back(), sizes.back(), breakPending });
        if (!text.empty())
            breakPending = false;
        text.clear();
    };
    for (std::size_t i = 0; i < markup.size();) {
        const char c = markup[i];
        if (c == '\n') {
            flush();
            // "a\n\nb" gives a, a blank run and b, the last two each starting a line. A newline at
            // the very end leaves its break unused and adds no line.
            if (breakPending) // an empty line: a blank run keeps its height
                runs.push_back({ " ", colors.back(), sizes.back(), true });
            breakPending = true;
            ++i;
            continue;
        }
        if (c == '<') {
            const std::size_t close = markup.find('>', i);
            if (close != std::string::npos) {
                const std::string tag = markup.substr(i + 1, close - i - 1);
                Color3B newColor;
                float newSize = 0.f;
                // A tag with a bad value, an unknown name or nothing to close counts as plain
                // text. Only its '<' is added before the scan moves on, so a real tag further
                // along is still found.
                bool known = true;
                if (tag.rfind("c=", 0) == 0 && hexColor(tag.substr(2), newColor)) {
                    flush();
                    colors.push_back(newColor);
                } else if (tag.rfind("s=", 0) == 0 && fontSize(tag.substr(2), newSize)) {
                    flush();
                    sizes.push_back(newSize);
                } else if (tag == "/c" && colors.size() > 1) {
                    flush();
                    colors.pop_back();
                } else if (tag == "/s" && sizes.size() > 1) {
                    flush();
                    sizes.pop_back();
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Bytes are copied singly, which keeps UTF-8 intact: '<' and newline never occur inside a
        // multi-byte character.
        text += c;
        ++i;
    }
    flush();
    return runs;
}

void RichLabelTTF::rebuild()
{
    for (LabelTTF* run : m_runs)
        removeChild(run, true);
    m_runs.clear();
    const std::vector<Run> runs = parse(m_markup, Color3B {}, m_fontSize);
    struct Line {
        std::vector<LabelTTF*> labels;
        float width = 0.f;
        float height = 0.f;
    };
    std::vector<Line> lines(1);
    for (const Run& run : runs) {
        LabelTTF* label = LabelTTF::create(run.text, m_fontName, run.size);
        if (!label)
            continue;
        label->setColor(run.color);
        label->setAnchorPoint(Point(0.f, 0.f));
        const Size size = label->getContentSize();
        Line* line = &lines.back();
        // The first run on a line stays even if it is too wide. With a maximum of 100, runs of 60
        // and 30 share a line, and a following 20 would reach 110 and starts the next.
        const bool overflow
            = m_maxWidth > 0.f && !line->labels.empty() && line->width + size.width > m_maxWidth;
        // A break before the first label is ignored, so a single leading newline adds no empty
        // line.
        if ((run.breakBefore && !(lines.size() == 1 && line->labels.empty())) || overflow) {
            lines.emplace_back();
            // Fetched again because emplace_back may move the lines in memory.
            line = &lines.back();
        }
        line->labels.push_back(label);
        line->width += size.width;
        line->height = std::max(line->height, size.height);
        m_runs.push_back(label);
        addChild(label);
    }
    float width = 0.f, height = 0.f;
    for (const Line& line : lines) {
        width = std::max(width, line.width);
        height += line.height;
    }
    // Labels on a line share its bottom edge. Lines of height 20 and 30 make 50 in all, so their
    // bottoms lie at y 30 and 0.
    float top = height;
    for (const Line& line : lines) {
        float x = 0.f;
        for (LabelTTF* label : line.labels) {
            label->setPosition(Point(x, top - line.height));
            x += label->getContentSize().width;
        }
        top -= line.height;
    }
    // lines holds one entry even without runs, so that case is counted as zero.
    m_lines = runs.empty() ? 0u : static_cast<unsigned>(lines.size());
    setContentSize(Size(width, height));
}

} // namespace engine
