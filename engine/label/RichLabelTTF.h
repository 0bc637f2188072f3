#pragma once

#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {

class LabelTTF;

// TrueType text with inline colour and size runs and line breaks. Markup:
//   <c=RRGGBB>...</c>   a colour (hex), nested runs restore the outer one at </c>
//   <s=N>...</s>        a font size in points (1..200)
//   "\n"                a line break
// Anything else, an unknown or malformed tag included, is text. Runs sit left to right
// on a line, bottoms aligned; with a maximum width a run that would cross it starts the
// next line (runs are not split). Lines stack downwards from the top; the content size
// is the widest line by the sum of the line heights, anchor (0, 1). Main thread only.
class RichLabelTTF : public Node {
public:
    static RichLabelTTF* create(
        const std::string& markup, const std::string& fontName, float fontSize, float maxWidth);
    bool initWithMarkup(
        const std::string& markup, const std::string& fontName, float fontSize, float maxWidth);

    void setString(const std::string& markup);
    const std::string& getString() const { return m_markup; }
    void setMaxWidth(float width);
    // The run labels, in text order; line breaks make no run.
    unsigned getRunCount() const { return static_cast<unsigned>(m_runs.size()); }
    LabelTTF* getRunAt(unsigned index) const;
    unsigned getLineCount() const { return m_lines; }

    struct Run {
        std::string text;
        Color3B color;
        float size;
        bool breakBefore;
        bool operator==(const Run&) const = default;
    };
    // The runs of markup with its default colour and size (exposed for tests).
    static std::vector<Run> parse(const std::string& markup, const Color3B& color, float size);

private:
    void rebuild();

    std::string m_markup;
    std::string m_fontName;
    float m_fontSize = 24.f;
    float m_maxWidth = 0.f;
    std::vector<LabelTTF*> m_runs; // children
    unsigned m_lines = 0;
};

} // namespace engine
