/*
 * Checks that a coloured node calls its updateColor hook once for each change of colour or
 * opacity, and only after the change has reached its children. A probe node notes its own and its
 * child's displayed values inside the hook, and a table of changes is compared with those notes.
 */
#include "engine/scene/ColoredNode.h"

#include "engine/scene/Layer.h"
#include "engine/scene/NodeRGBA.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using engine::Color3B;

// Records what updateColor saw: its own displayed colour and opacity and its child's,
// so the order of the hook and the cascade shows.
struct Seen {
    Color3B color;
    std::uint8_t opacity;
    Color3B childColor;
    std::uint8_t childOpacity;
    bool operator==(const Seen&) const = default;
};

// The hook reads through child without a check, so child has to be set before anything can trigger
// a colour change.
class Probe : public engine::ColoredNode<engine::Layer> {
public:
    engine::NodeRGBA* child = nullptr;
    std::vector<Seen> seen;

protected:
    void updateColor() override
    {
        seen.push_back({ getDisplayedColor(), getDisplayedOpacity(), child->getDisplayedColor(),
            child->getDisplayedOpacity() });
    }
};

TEST(ColoredNode, UpdateColorRunsAfterEveryChangeOnceTheChildrenHaveTheirs)
{
    const Color3B white { 255, 255, 255 };
    struct Case {
        const char* name;
        std::function<void(Probe&)> change;
        Seen expected;
    };
    // The child starts white and opaque, so it takes on the parent's values: a parent opacity of
    // 51 gives 255 x 51 / 255 = 51 for both.
    const Case cases[] = {
        { "own colour",
            [](Probe& p) {
                p.setColor({ 255, 0, 128 });
            },
            { { 255, 0, 128 }, 255, { 255, 0, 128 }, 255 } },
        { "own opacity", [](Probe& p) { p.setOpacity(128); }, { white, 128, white, 128 } },
        { "parent colour",
            [](Probe& p) {
                p.updateDisplayedColor({ 0, 255, 0 });
            },
            { { 0, 255, 0 }, 255, { 0, 255, 0 }, 255 } },
        { "parent opacity", [](Probe& p) { p.updateDisplayedOpacity(51); }, { white, 51, white, 51 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        probe.child = engine::NodeRGBA::create();
        probe.addChild(probe.child);
        probe.setCascadeColorEnabled(true);
        probe.setCascadeOpacityEnabled(true);
        c.change(probe);
        // Comparing with a list of one entry also proves that adding the child and switching on
        // the cascades did not run the hook.
        EXPECT_EQ(probe.seen, std::vector<Seen> { c.expected });
        probe.removeAllChildren();
    }
}

} // namespace
