/*
 * Lays out bitmap-font text as a row of sprite children, one for each decoded character.
 * initWithString takes the font configuration and its page texture, stores the style and calls
 * setString; that and the other setters end in layoutLetters. The layout first finds pen positions
 * and line breaks in font pixels, then sets the content size, and last matches the children to the
 * characters and places them. Results are divided by the content scale factor to give points.
 * Children are taken to be letter sprites in text order, so adding other nodes would break both
 * the layout and updateColor.
 */
#include "engine/label/LabelBMFont.h"

#include "engine/base/Log.h"
#include "engine/label/BMFontConfiguration.h"
#include "engine/label/TextRenderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"

#include <algorithm>
#include <vector>

namespace engine {

// Makes a label without a font: until initWithString succeeds, setString and the other setters
// only store their values, because layoutLetters returns at once.
LabelBMFont* LabelBMFont::create()
{
    auto* label = new LabelBMFont();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile)
{
    return create(text, fntFile, kAutomaticWidth);
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
    TextHAlignment alignment, const Point& imageOffset)
{
    auto* label = new LabelBMFont();
    if (label->initWithString(text, fntFile, width, alignment, imageOffset)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LabelBMFont::~LabelBMFont()
{
    if (m_configuration)
        m_configuration->release();
}

bool LabelBMFont::init()
{
    if (!SpriteBatchNode::init())
        return false;
    Node::setAnchorPoint(Point(0.5f, 0.5f));
    return true;
}

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
    TextHAlignment alignment, const Point& imageOffset)
{
    // The configuration and texture are fetched before any member changes, so a font that fails to
    // load leaves the label's text and style as they were.
    BMFontConfiguration* config = BMFontConfiguration::configurationForFile(fntFile);
    if (!config)
        return false;
    Texture2D* texture = TextureCache::getInstance().addImage(config->getAtlasFile());
    if (!texture) {
        log("LabelBMFont: cannot load font %s", fntFile.c_str());
        return false;
    }
    // The capacity is the byte count, which is at least the number of UTF-8 characters, and at
    // least 1 for empty text.
    if (!SpriteBatchNode::initWithTexture(
            texture, static_cast<unsigned>(std::max<std::size_t>(text.size(), 1))))
        return false;
    // Retained before the old one is released: when both are the same object, the other order
    // could destroy it.
    config->retain();
    if (m_configuration)
        m_configuration->release();
    m_configuration = config;
    m_fntFile = fntFile;
    m_width = width;
    m_alignment = alignment;
    m_imageOffset = imageOffset;
    Node::setAnchorPoint(Point(0.5f, 0.5f));
    m_text.clear();
    // Comes last because the layout reads the configuration, width, alignment and image offset set
    // above.
    setString(text);
    return true;
}

void LabelBMFont::purgeCachedData()
{
    BMFontConfiguration::purgeCache();
}

void LabelBMFont::setString(const std::string& text)
{
    m_text = text;
    layoutLetters();
}

void LabelBMFont::setWidth(float width)
{
    m_width = width;
    layoutLetters();
}

void LabelBMFont::setAlignment(TextHAlignment alignment)
{
    m_alignment = alignment;
    layoutLetters();
}

void LabelBMFont::layoutLetters()
{
    if (!m_configuration)
        return;
    const std::vector<char32_t> codes = decodeUtf8(m_text);
    float s = contentScaleFactor();
    const BMFontConfiguration& font = *m_configuration;
    // Wrapping compares in font pixels: a width of 100 points at scale 2 allows 200 pixels. Zero
    // stands for no wrapping.
    float maxWidth = m_width > 0.f ? m_width * s : 0.f;

    // Pen position of every character, with line breaks at '\n' and, inside a width, at
    // the last space before the overflow (or before the overflowing character).
    std::vector<float> penX(codes.size(), 0.f);
    std::vector<int> line(codes.size(), 0);
    // Holds one entry from the start, so max_element below has something to read even when the
    // text is empty.
    std::vector<float> lineWidths(1, 0.f);
    float x = 0.f;
    int current = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        char32_t c = codes[i];
        if (c == '\n') {
            line[i] = current;
            lineWidths[static_cast<std::size_t>(current)] = x;
            ++current;
            lineWidths.push_back(0.f);
            x = 0.f;
            lineStart = i + 1;
            continue;
        }
        const BMFontConfiguration::Glyph* g = font.glyphFor(c);
        // Kerning applies only between neighbours on the same line. A character without a glyph
        // takes no advance.
        float kern = i > lineStart ? static_cast<float>(font.kerning(codes[i - 1], c)) : 0.f;
        float advance = g ? static_cast<float>(g->xAdvance) : 0.f;
        // A space never starts a new line, so it may hang past the width. The lineStart test keeps
        // at least one character on each wrapped line, even one wider than the width.
        if (maxWidth > 0.f && x + kern + advance > maxWidth && i > lineStart && c != ' ') {
            std::size_t breakAt = i;
            bool atSpace = false;
            // Example with advances of 10, no kerning and a width of 40: in "ab cd" the d would
            // end at 50, so the break falls after the space. The first line is 20 wide, c moves to
            // 0 and d follows at 10.
            for (std::size_t k = i; k > lineStart; --k)
                if (codes[k - 1] == ' ') {
                    breakAt = k;
                    atSpace = true;
                    break;
                }
            // The characters from breakAt move to a new line; re-place them. A line broken
            // at a space ends where that space starts.
            lineWidths[static_cast<std::size_t>(current)] = atSpace ? penX[breakAt - 1] : x;
            ++current;
            lineWidths.push_back(0.f);
            x = 0.f;
            lineStart = breakAt;
            for (std::size_t k = breakAt; k < i; ++k) {
                const BMFontConfiguration::Glyph* kg = font.glyphFor(codes[k]);
                x += k > breakAt ? static_cast<float>(font.kerning(codes[k - 1], codes[k])) : 0.f;
                penX[k] = x;
                line[k] = current;
                x += kg ? static_cast<float>(kg->xAdvance) : 0.f;
            }
            // The previous character may now be on the line above, in which case the kerning
            // worked out earlier no longer applies.
            kern = i > lineStart ? static_cast<float>(font.kerning(codes[i - 1], c)) : 0.f;
        }
        x += kern;
        penX[i] = x;
        line[i] = current;
        x += advance;
    }
    // Breaks store the width of the line they end; the last line has no break after it.
    lineWidths[static_cast<std::size_t>(current)] = x;

    float widest = *std::max_element(lineWidths.begin(), lineWidths.end());
    float boxWidth = maxWidth > 0.f ? maxWidth : widest;
    float lineHeight = static_cast<float>(font.getLineHeight());
    float boxHeight = lineHeight * static_cast<float>(lineWidths.size());
    // Empty text still counts as one line in lineWidths, so its height is cleared here.
    if (codes.empty())
        boxHeight = 0.f;
    setContentSize(Size(boxWidth / s, boxHeight / s));

    // Reuse the letters there are, make the missing ones, drop the extra ones.
    while (getChildrenCount() > codes.size())
        removeChild(static_cast<Node*>(m_children->lastObject()), true);
    Texture2D* texture = getTexture();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        Sprite* letter = nullptr;
        if (i < getChildrenCount()) {
            letter = static_cast<Sprite*>(m_children->objectAtIndex(static_cast<unsigned>(i)));
        } else {
            letter = Sprite::createWithTexture(texture, Rect());
            addChild(letter, 0, static_cast<int>(i));
        }
        const BMFontConfiguration::Glyph* g = codes[i] == '\n' ? nullptr : font.glyphFor(codes[i]);
        if (!g || g->rect.size.width <= 0.f || g->rect.size.height <= 0.f) {
            // A reused child may still show an old glyph, so its rect is cleared as well as its
            // visibility.
            letter->setTextureRect(Rect());
            letter->setVisible(false);
            letter->setPosition(
                Point(penX[i] / s, (boxHeight - lineHeight * static_cast<float>(line[i] + 1)) / s));
            continue;
        }
        // The glyph rect is scaled from pixels to points, while the image offset is added as it
        // is, in points.
        Rect rect(g->rect.origin.x / s + m_imageOffset.x, g->rect.origin.y / s + m_imageOffset.y,
            g->rect.size.width / s, g->rect.size.height / s);
        letter->setTextureRect(rect);
        letter->setVisible(true);
        // Letters can be changed one by one from outside, so a reused one gets its scale and
        // rotation reset.
        letter->setScale(1.f);
        letter->setRotation(0.f);
        float lineOffset = 0.f;
        // With a box of 100 and a line of 60, spare is 40: centred text starts at 20,
        // right-aligned text at 40.
        float spare = boxWidth - lineWidths[static_cast<std::size_t>(line[i])];
        if (m_alignment == TextHAlignment::Center)
            lineOffset = spare / 2.f;
        else if (m_alignment == TextHAlignment::Right)
            lineOffset = spare;
        // cx and cy are the middle of the glyph. The font's yOffset counts down from the top of
        // the line while node y goes up: in a box 60 high with lines of 30, a glyph 20 high with
        // yOffset 4 on the second line gets 60 - 30 - 4 - 10 = 16.
        float cx = lineOffset + penX[i] + static_cast<float>(g->xOffset) + g->rect.size.width / 2.f;
        float cy = boxHeight - lineHeight * static_cast<float>(line[i]) - static_cast<float>(g->yOffset)
            - g->rect.size.height / 2.f;
        letter->setPosition(Point(cx / s, cy / s));
    }
    // Newly made letters do not have the label's displayed colour and opacity yet.
    updateColor();
}

void LabelBMFont::updateColor()
{
    for (Ref* child : *m_children) {
        auto* letter = static_cast<Sprite*>(child);
        letter->setColor(m_color.displayedColor);
        letter->setOpacity(m_color.displayedOpacity);
    }
}

} // namespace engine
