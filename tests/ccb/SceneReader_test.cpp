/*
 * Drives the scene pipeline from JSON text to live nodes. The first test compiles a sample with
 * ccbc, reads the bytes through SceneReader, then compares node values, member assignments, a
 * tapped button's callback and the autoplaying sequence. Owner stands in for a game class: the
 * reader asks it for callbacks and hands it named nodes, and the tests look at what it recorded.
 * The remaining tests feed a document that fails part-way and input the tool must reject.
 */
#include "SceneFixture.h"

#include "engine/ccb/AnimationManager.h"
#include "engine/ccb/ControlButton.h"
#include "engine/ccb/NodeLoaderLibrary.h"
#include "engine/ccb/SceneReader.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprite/Scale9Sprite.h"
#include "engine/sprite/Sprite.h"
#include "support/LogCapture.h"

#include <map>

namespace {

using namespace engine;

// An owner as a game class would write one: members by name, one native callback.
class Owner : public Ref, public SelectorResolver, public MemberVariableAssigner {
public:
    SEL_MenuHandler onResolveMenuItemSelector(Ref*, const char*) override { return nullptr; }
    ControlHandler onResolveControlSelector(Ref* target, const char* name) override
    {
        // Recorded before the match below, so a name that ends up unbound still shows in the list.
        resolved.push_back(name);
        ControlHandler h;
        // Binding needs both the right target and the right name; otherwise h goes back without a
        // selector. The std::string makes this a comparison of text, not of pointers.
        if (target == this && std::string(name) == "onGo")
            h.selector = static_cast<SEL_ControlHandler>(&Owner::onGo);
        return h;
    }
    // Sorts nodes by target: this owner, or anything else, which in these tests is the document
    // root. A second node of the same name replaces the first in its map.
    bool onAssignMember(Ref* target, const char* name, Node* node) override
    {
        (target == this ? members : rootMembers)[name] = node;
        return true;
    }
    void onGo(Ref* from, unsigned event)
    {
        events.push_back(event);
        sender = from;
    }

    // Plain pointers with no reference held, so they stay good only as long as something else,
    // here the scene, keeps the nodes.
    std::map<std::string, Node*> members, rootMembers;
    std::vector<std::string> resolved;
    std::vector<unsigned> events;
    Ref* sender = nullptr;
};

class SceneReaderTest : public ccbtest::SceneFixture { };

// JSON text -> ccbc -> compiled file -> reader -> nodes, with every value type and
// node class; the dump of the compiled file compiles back to the same bytes.
TEST_F(SceneReaderTest, TextToCompiledToNodesCarriesEveryProperty)
{
    const std::string json = std::string(COURTSIDE_SOURCE_DIR) + "/tests/data/scene/every_property.json";
    const std::string compiled = m_temp.file("every.ccbi"), dumped = m_temp.file("every.json");
    ASSERT_EQ(ccbtest::ccbc("compile " + json + " " + compiled), 0);
    ASSERT_EQ(ccbtest::ccbc("dump " + compiled + " " + dumped), 0);
    ASSERT_EQ(ccbtest::ccbc("compile " + dumped + " " + m_temp.file("again.ccbi")), 0);
    // One byte array serves twice: it is compared with the recompiled dump, and it is then what
    // the reader loads.
    const auto bytes = ccbtest::readBytes(compiled);
    EXPECT_EQ(bytes, ccbtest::readBytes(m_temp.file("again.ccbi")));

    // Capturing has to start before the read, because the unknown property is reported while the
    // nodes are being built.
    testsupport::LogCapture logs;
    Owner owner;
    auto* reader = new SceneReader(NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
    // The size passed here is what the root's percentages are taken of: 320 of 640 is 50 percent
    // and 240 of 960 is 25.
    Node* root = reader->readNodeGraphFromData(bytes.data(), bytes.size(), &owner, Size(640, 960), "every");
    ASSERT_NE(root, nullptr);
    m_scene->addChild(root);
    EXPECT_TRUE(logs.contains("scene file: unknown property \"unknownThing\" on a Node"));

    ASSERT_NE(dynamic_cast<Layer*>(root), nullptr);
    EXPECT_EQ(root->getContentSize(), Size(320, 240)); // percent of the window
    EXPECT_EQ(root->getTag(), 41);
    EXPECT_EQ(owner.rootMembers["root"], root); // a document-root member arrives with the root as target
    // Checked ahead of the lookups, since operator[] on a missing name would insert a null entry
    // and change the count.
    ASSERT_EQ(owner.members.size(), 7u);

    Node* plain = owner.members["plain"];
    EXPECT_EQ(plain->getPosition(), Point(300, 210)); // 20, 30 in from the top-right corner
    EXPECT_EQ(plain->getContentSize(), Size(10, 12));
    EXPECT_EQ(plain->getAnchorPoint(), Point(0.25f, 0.75f));
    EXPECT_EQ(plain->getScaleX(), 2.f);
    EXPECT_EQ(plain->getScaleY(), -1.f);
    EXPECT_EQ(plain->getRotation(), 45.f);
    EXPECT_FALSE(plain->isVisible());
    EXPECT_TRUE(plain->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(plain->getZOrder(), 3);

    auto* shade = dynamic_cast<LayerColor*>(owner.members["shade"]);
    ASSERT_NE(shade, nullptr);
    EXPECT_EQ(shade->getPosition(), Point(160, 120));
    EXPECT_EQ(shade->getContentSize(), Size(30, 40));
    EXPECT_EQ(shade->getColor(), (Color3B { 10, 20, 30 }));
    EXPECT_EQ(shade->getOpacity(), 128);
    EXPECT_EQ(shade->getBlendFunc(), (BlendFunc { 1, 771 }));

    auto* star = dynamic_cast<Sprite*>(owner.members["star"]);
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(star->isFlipX());
    EXPECT_EQ(star->getColor(), (Color3B { 255, 0, 0 }));
    EXPECT_EQ(star->getBlendFunc(), (BlendFunc { 770, 771 }));
    EXPECT_EQ(star->getPosition(), Point(5, 234));
    EXPECT_EQ(star->getOpacity(), 0); // the autoplay sequence applied its first keyframe

    auto* panel = dynamic_cast<Scale9Sprite*>(owner.members["panel"]);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getContentSize(), Size(120, 44));
    EXPECT_EQ(panel->getCapInsets(), Rect(4, 4, 8, 8));

    auto* label = dynamic_cast<LabelTTF*>(owner.members["label"]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Score");
    EXPECT_EQ(label->getFontSize(), 20.f);
    EXPECT_EQ(label->getDimensions(), Size(200, 40));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::Right);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::Center);

    auto* digits = dynamic_cast<LabelBMFont*>(owner.members["digits"]);
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getString(), "12");
    EXPECT_EQ(digits->getOpacity(), 99);

    auto* button = dynamic_cast<ControlButton*>(owner.members["button"]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitle(), "Go");
    EXPECT_EQ(button->getContentSize(), Size(90, 40));
    EXPECT_EQ(button->getTitleLabel()->getColor(), (Color3B { 1, 2, 3 }));
    // Comparing the whole list also fails if a name is asked for twice or an extra one turns up.
    EXPECT_EQ(owner.resolved, std::vector<std::string> { "onGo" });

    // A tap on the button: touch down, then up inside, each through the owner's selector.
    const Point centre = button->convertToWorldSpace(Point(45, 20));
    // Both calls carry touch id 1, which makes the second the end of the first. The point is the
    // middle of the 90 x 40 button, in world coordinates.
    touches()->touchBeganAt(1, centre);
    touches()->touchEndedAt(1, centre);
    EXPECT_EQ(owner.events, (std::vector<unsigned> { kControlEventTouchDown, kControlEventTouchUpInside }));
    EXPECT_EQ(owner.sender, button);

    AnimationManager* manager = reader->getAnimationManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getRunningSequenceName(), "show");
    // Balances the new above; it comes last because the manager was obtained from the reader and
    // is not retained here.
    reader->release();
}

// A file that fails part-way hands its owner no member, and keeps no manager.
TEST_F(SceneReaderTest, AFailedFileAssignsNoMembers)
{
    scenefile::Document doc;
    doc.root.className = "Node";
    scenefile::NodeDesc good, bad;
    good.className = "Node";
    good.memberName = "early";
    // Aimed at the owner, so the name would reach owner.members if assignment did not wait for the
    // whole tree.
    good.memberTarget = scenefile::Target::Owner;
    bad.className = "Sprite";
    scenefile::Property frame { "displayFrame", {} };
    frame.value.type = scenefile::ValueType::SpriteFrame;
    frame.value.text = "assets/gallery.plist";
    frame.value.text2 = "missing.png";
    bad.properties.push_back(frame);
    // Order matters: the good node precedes the failing one, so there is already a member to hand
    // over when the sprite frame lookup fails. The descriptions are copied in here and must be
    // complete by now.
    doc.root.children = { good, bad };
    testsupport::LogCapture logs;
    Owner owner;
    auto* reader = new SceneReader(NodeLoaderLibrary::newDefaultNodeLoaderLibrary());
    EXPECT_EQ(reader->readNodeGraph(doc, &owner, Size(640, 960), "partial"), nullptr);
    EXPECT_TRUE(owner.members.empty());
    EXPECT_EQ(reader->getAnimationManager(), nullptr);
    EXPECT_TRUE(
        logs.contains("scene file partial: no sprite frame \"missing.png\" in \"assets/gallery.plist\""));
    reader->release();
}

} // namespace

namespace {

// The tool answers bad input with a message and exit status 1, writing nothing.
TEST_F(SceneReaderTest, TheToolRefusesBadInput)
{
    struct Case {
        const char* what;
        const char* json;
    };
    const Case cases[] = {
        { "not JSON", "{" },
        { "no root", R"({"version": 1})" },
        { "unknown chained sequence",
            R"({"sequences": [{"name": "a", "duration": 1, "next": "b"}], "root": {"class": "Node"}})" },
        { "value of no type", R"({"root": {"class": "Node", "properties": {"position": {"where": 1}}}})" },
        { "keyframe past its sequence",
            R"({"sequences": [{"name": "a", "duration": 1}], "root": {"class": "Node", "timelines": [{"sequence": "a",
                "property": "rotation", "keyframes": [{"time": 2, "value": {"float": 1}}]}]}})" },
    };
    for (const Case& c : cases) {
        m_temp.write("bad.json", c.json);
        EXPECT_EQ(ccbtest::ccbc("compile " + m_temp.file("bad.json") + " " + m_temp.file("bad.ccbi")), 1)
            << c.what;
        // The output name is shared by the cases, so a file left by one would also fail those
        // after it.
        EXPECT_FALSE(std::filesystem::exists(m_temp.file("bad.ccbi"))) << c.what;
    }
    const std::string corrupt
        = std::string(COURTSIDE_SOURCE_DIR) + "/tests/data/scene_corpus/truncated_node.ccbi";
    // The other direction: dump has to reject a compiled file that is cut short.
    EXPECT_EQ(ccbtest::ccbc("dump " + corrupt), 1);
}

} // namespace
