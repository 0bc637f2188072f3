/*
 * Checks that the RichLabel module is linked and that its classes work from script inside a
 * running scene.
 */
#include "LuaSceneFixture.h"

#include "newLuaLib/newLuaLib.h"

namespace {

using RichLabelModule = ccbtest::LuaSceneFixture;

// Registry row 32: scripts get the rich-text label and the clip layer.
TEST_F(RichLabelModule, ScriptsMakeRichLabelsAndClipLayers)
{
    const auto modules = newLuaLibModules();
    const auto row = std::find_if(
        modules.begin(), modules.end(), [](const auto& m) { return std::string(m.name) == "RichLabel"; });
    ASSERT_NE(row, modules.end());
    EXPECT_TRUE(row->linked);
    // The text splits into "Score ", "72" and "final", three runs on two lines. Indices start at
    // 0, so run 1 is the 72, whose green byte d2 is 210, and run 2 has size 14.
    EXPECT_EQ(run(R"(
        local label = RichLabelTTF:create("Score <c=ffd24a>72</c>\n<s=14>final</s>", "DejaVu Sans", 20, 0)
        local clip = ClipLayer:create(Size(40, 30))
        clip:setPosition(Point(5, 6))
        clip:addChild(label)
        scene:addChild(clip)
        local r = clip:getClipRect()
        return label:getRunCount(), label:getLineCount(), label:getRunAt(1):getColor().g,
               label:getRunAt(2):getFontSize(), r.origin.x, r.size.height, clip:isClippingEnabled()
    )"),
        "3|2|210|14|5|30|true");
    frames(1);
}

} // namespace
