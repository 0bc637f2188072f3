/*
 * Exercises the node tree: the order of children, conversions between coordinate spaces, enter and
 * exit, cleanup, colour cascading, drawing order and removal in awkward moments. Tests that need
 * running nodes hang them under the fixture's scene, and those that need time step it with
 * frames(). Order is checked by reading the child list as tags or by having small Node subclasses
 * append to a shared log. Expected values are worked out by hand, except in the long reordering
 * test, which keeps a simple model beside the real list.
 */
#include "engine/director/DirectorFixture.h"

#include "engine/actions/MoveBy.h"
#include "engine/math/MatrixStack.h"
#include "engine/scene/Layer.h"
#include "engine/scene/NodeRGBA.h"
#include "engine/scene/Scene.h"
#include "engine/touch/Touch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::Point;
using engine::Rect;
using engine::Size;

class NodeTest : public testsupport::DirectorFixture { };

// Reads the child list in its stored order without sorting first, so a list that is only sorted on
// demand would show up as wrong.
std::vector<int> tagsOf(Node* parent)
{
    std::vector<int> tags;
    for (engine::Ref* child : *parent->getChildren())
        tags.push_back(static_cast<Node*>(child)->getTag());
    return tags;
}

void expectNear(const Point& a, const Point& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST_F(NodeTest, ChildrenStaySortedByZWithTiesInArrivalOrder)
{
    Node* parent = Node::create();
    // Step by step: 10 (z 1) stands alone, 11 (z -1) goes before it, 12 (z 1) after its equal 10,
    // 13 (z 0) between 11 and 10, and 14 (z -1) after its equal 11.
    parent->addChild(Node::create(), 1, 10);
    parent->addChild(Node::create(), -1, 11);
    parent->addChild(Node::create(), 1, 12);
    parent->addChild(Node::create(), 0, 13);
    parent->addChild(Node::create(), -1, 14);
    EXPECT_EQ(tagsOf(parent), (std::vector<int> { 11, 14, 13, 10, 12 }));

    // A new z-order goes after its new equals; the same z-order keeps the child put.
    parent->reorderChild(parent->getChildByTag(11), 1);
    EXPECT_EQ(tagsOf(parent), (std::vector<int> { 14, 13, 10, 12, 11 }));
    // Tag 10 already has z 1. Had it been removed and inserted again, it would have ended up
    // behind 12 and 11.
    parent->reorderChild(parent->getChildByTag(10), 1);
    EXPECT_EQ(tagsOf(parent), (std::vector<int> { 14, 13, 10, 12, 11 }));
    // setZOrder on a child reorders it in its parent.
    parent->getChildByTag(12)->setZOrder(-5);
    EXPECT_EQ(tagsOf(parent), (std::vector<int> { 12, 14, 13, 10, 11 }));
    EXPECT_EQ(parent->getChildByTag(12)->getZOrder(), -5);
    // Sorting an already sorted list must change nothing, including the tie between 10 and 11,
    // which an unstable sort could swap.
    parent->sortAllChildren();
    EXPECT_EQ(tagsOf(parent), (std::vector<int> { 12, 14, 13, 10, 11 }));
}

// Many small z-order changes, as depth-sorted nodes make every frame, keep the list
// exactly as removing the child and inserting it after its new equals would.
TEST_F(NodeTest, ReorderingManyChildrenMatchesRemoveAndInsert)
{
    Node* parent = Node::create();
    std::vector<std::pair<int, int>> model; // (z, tag) in list order
    // A fixed seed makes each run take the same steps, so a failing step number can be reproduced.
    // Unsigned overflow wraps by definition, and the shift drops the low bits, which are the least
    // random in a generator of this kind.
    unsigned state = 7;
    auto next = [&state](unsigned range) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % range);
    };
    for (int tag = 0; tag < 60; ++tag) {
        const int z = next(20);
        parent->addChild(Node::create(), z, tag);
        // Finds the first entry with a greater z and inserts before it, which is after all equals:
        // in z-orders 3, 5, 5, 8 a new 5 goes just before the 8.
        auto at = std::find_if(model.begin(), model.end(), [z](const auto& e) { return e.first > z; });
        model.insert(at, { z, tag });
    }
    for (int step = 0; step < 2000; ++step) {
        const int tag = next(60);
        Node* child = parent->getChildByTag(tag);
        // Mostly a step or two up or down, now and then a long jump.
        const int z = step % 50 == 0 ? next(40) - 10 : child->getZOrder() + next(5) - 2;
        parent->reorderChild(child, z);
        auto old = std::find_if(model.begin(), model.end(), [tag](const auto& e) { return e.second == tag; });
        // An unchanged z leaves the model alone, mirroring the rule that such a child stays put.
        // Small steps of -2 to 2 include 0, so this case comes up often.
        if (old->first != z) {
            model.erase(old);
            // Searched only after the erase, since erasing shifts the entries and invalidates
            // iterators from there on.
            auto at = std::find_if(model.begin(), model.end(), [z](const auto& e) { return e.first > z; });
            model.insert(at, { z, tag });
        }
        ASSERT_EQ(child->getZOrder(), z);
        std::vector<int> expected;
        for (const auto& e : model)
            expected.push_back(e.second);
        // Stops at the first difference, because once the two lists disagree the later steps say
        // nothing new.
        ASSERT_EQ(tagsOf(parent), expected) << "step " << step;
    }
}

TEST_F(NodeTest, DefaultsAndChildLookup)
{
    Node* node = Node::create();
    EXPECT_EQ(node->getTag(), Node::kInvalidTag);
    EXPECT_EQ(node->getZOrder(), 0);
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(node->getChildrenCount(), 0u);
    // The list exists even before the first child is added, so callers such as tagsOf can walk it
    // without a null check.
    ASSERT_NE(node->getChildren(), nullptr);
    EXPECT_EQ(node->getChildByTag(3), nullptr);
    // Colour setters are accepted and ignored on a plain node.
    node->setColor({ 1, 2, 3 });
    node->setOpacity(7);
    EXPECT_EQ(node->getColor(), (engine::Color3B { 255, 255, 255 }));
    EXPECT_EQ(node->getOpacity(), 255);

    engine::Layer* layer = engine::Layer::create();
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getContentSize(), m_director->getWinSize());
    EXPECT_EQ(layer->getTouchPriority(), 0);
}

// One node's settings with a point in its own space and the place where that point must land in
// its parent's space.
struct TransformCase {
    const char* name;
    Point position;
    Point anchor;
    Size size;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Point localProbe;
    Point expectedInParent;
};

TEST_F(NodeTest, NodeToParentAndRoundTripsThroughNestedSpaces)
{
    // The expected points follow position + rotate(scale x (probe - anchor points)). For "scale
    // about anchor" that is (100 - 50, 50 - 25) x (2, 3) = (100, 75). When the anchor is ignored,
    // the anchor points are added to the position as well: "ignore, rotate, scale" probes the
    // pivot itself, so it gives (5 + 10, 5 + 5) = (15, 10).
    const TransformCase cases[] = {
        { "plain", { 10, 20 }, { 0, 0 }, { 100, 50 }, 1, 1, 0, false, { 5, 5 }, { 15, 25 } },
        { "centre anchor", { 10, 20 }, { 0.5f, 0.5f }, { 100, 50 }, 1, 1, 0, false, { 50, 25 }, { 10, 20 } },
        { "ignore anchor", { 10, 20 }, { 0.5f, 0.5f }, { 100, 50 }, 1, 1, 0, true, { 0, 0 }, { 10, 20 } },
        { "scale about anchor", { 0, 0 }, { 0.5f, 0.5f }, { 100, 50 }, 2, 3, 0, false, { 100, 50 },
            { 100, 75 } },
        { "mirror", { 0, 0 }, { 0, 0 }, { 10, 10 }, -1, 1, 0, false, { 4, 1 }, { -4, 1 } },
        // Positive degrees turn clockwise: +x goes to -y.
        { "rotate 90", { 0, 0 }, { 0, 0 }, { 10, 10 }, 1, 1, 90, false, { 1, 0 }, { 0, -1 } },
        { "rotate about anchor", { 50, 50 }, { 0.5f, 0.5f }, { 20, 20 }, 1, 1, 180, false, { 20, 20 },
            { 40, 40 } },
        { "ignore, rotate, scale", { 5, 5 }, { 0.5f, 0.5f }, { 20, 10 }, 2, 2, 90, true, { 10, 5 },
            { 15, 10 } },
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create();
        // An offset, scaled and tilted parent keeps the world transform far from identity, so a
        // parent that is skipped or applied in the wrong order shows up.
        parent->setPosition(Point(100, 200));
        parent->setScale(0.5f);
        parent->setRotation(30);
        m_scene->addChild(parent);
        Node* node = Node::create();
        node->setPosition(c.position);
        node->setAnchorPoint(c.anchor);
        node->setContentSize(c.size);
        node->setScaleX(c.scaleX);
        node->setScaleY(c.scaleY);
        node->setRotation(c.rotation);
        node->ignoreAnchorPointForPosition(c.ignoreAnchor);
        parent->addChild(node);

        expectNear(node->nodeToParentTransform().apply(c.localProbe), c.expectedInParent);
        expectNear(node->getAnchorPointInPoints(), { c.anchor.x * c.size.width, c.anchor.y * c.size.height });

        const Point world[] = { { 0, 0 }, { 123.5f, -40 }, { 640, 960 } };
        for (const Point& p : world) {
            // A round trip proves only that the two directions are inverses of each other; the
            // comparison through the parent below pins down the actual values.
            expectNear(node->convertToWorldSpace(node->convertToNodeSpace(p)), p);
            expectNear(node->convertToWorldSpaceAR(node->convertToNodeSpaceAR(p)), p);
        }
        // Node space of a point = world of the node point, via the parent explicitly.
        Point viaParent = parent->convertToWorldSpace(node->nodeToParentTransform().apply(c.localProbe));
        expectNear(node->convertToWorldSpace(c.localProbe), viaParent);
        // The AR variants measure from the anchor, not the lower-left corner: for "centre anchor"
        // the probe (50, 25) becomes (0, 0).
        expectNear(node->convertToNodeSpaceAR(node->convertToWorldSpace(c.localProbe)),
            c.localProbe - node->getAnchorPointInPoints());
        parent->removeFromParent();
    }
}

TEST_F(NodeTest, ConvertTouchUsesTheWorldLocation)
{
    Node* node = Node::create();
    node->setPosition(Point(100, 100));
    m_scene->addChild(node);
    engine::Touch touch(1);
    // The expected result is (110 - 100, 130 - 100) = (10, 30); converting the second point
    // instead would give (-100, -100).
    touch.setTouchInfo({ 110, 130 }, { 0, 0 });
    expectNear(node->convertTouchToNodeSpace(&touch), { 10, 30 });
}

TEST_F(NodeTest, BoundingBoxIsTheTransformedContentRectangle)
{
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Point(0.5f, 0.5f));
    node->setPosition(Point(200, 100));
    Rect box = node->boundingBox();
    EXPECT_EQ(box, Rect(150, 75, 100, 50));
    node->setScale(2);
    EXPECT_EQ(node->boundingBox(), Rect(100, 50, 200, 100));
    node->setScale(1);
    // A quarter turn about the centre swaps the sides: 50 wide and 100 high around (200, 100) puts
    // the corner at (175, 50). Sine and cosine are not exact in floats, so these checks allow a
    // tolerance.
    node->setRotation(90);
    box = node->boundingBox();
    EXPECT_NEAR(box.origin.x, 175, 1e-3);
    EXPECT_NEAR(box.origin.y, 50, 1e-3);
    EXPECT_NEAR(box.size.width, 50, 1e-3);
    EXPECT_NEAR(box.size.height, 100, 1e-3);
}

// Records enter and exit calls in one shared log.
struct Probe : Node {
    // The log is borrowed, so it must outlive each enter and exit of the probe.
    Probe(std::vector<std::string>* log, std::string name)
        : m_log(log)
        , m_name(std::move(name))
    {
    }
    // The base call comes first and enters the children, so a child's line is logged before its
    // parent's. onExit follows the same pattern.
    void onEnter() override
    {
        Node::onEnter();
        m_log->push_back("enter " + m_name);
    }
    void onExit() override
    {
        Node::onExit();
        m_log->push_back("exit " + m_name);
    }
    void tick(float) { ++ticks; }
    std::vector<std::string>* m_log;
    std::string m_name;
    int ticks = 0;
};

// The autorelease pool takes over the reference from new, so a caller need not release the probe,
// but must attach or retain it to keep it.
Probe* makeProbe(std::vector<std::string>* log, const char* name)
{
    auto* probe = new Probe(log, name);
    probe->autorelease();
    return probe;
}

TEST_F(NodeTest, EnterAndExitReachTheWholeSubtree)
{
    std::vector<std::string> log;
    Probe* parent = makeProbe(&log, "parent");
    Probe* child = makeProbe(&log, "child");
    parent->addChild(child);
    EXPECT_FALSE(parent->isRunning());
    m_scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    // A child added to a running parent enters at once.
    Probe* late = makeProbe(&log, "late");
    child->addChild(late);
    EXPECT_TRUE(late->isRunning());
    m_scene->removeChild(parent, false);
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(late->isRunning());
    // "late" enters on its own because its parent was already running. On the way out the deepest
    // node is logged first. Exit happens even though the removal asked for no cleanup.
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "enter child", "enter parent", "enter late", "exit late", "exit child", "exit parent" }));
    EXPECT_EQ(parent->getParent(), nullptr);
}

TEST_F(NodeTest, RemovalWithCleanupStopsTheSubtreesCallbacksAndActions)
{
    std::vector<std::string> log;
    for (bool cleanup : { true, false }) {
        SCOPED_TRACE(cleanup ? "cleanup" : "no cleanup");
        Probe* parent = makeProbe(&log, "p");
        Probe* child = makeProbe(&log, "c");
        parent->addChild(child);
        m_scene->addChild(parent);
        child->schedule(schedule_selector(Probe::tick));
        child->runAction(engine::MoveBy::create(1.f, Point(60, 0)));
        frames(2);
        EXPECT_EQ(child->ticks, 2);
        // Keeps the parent, and the child through it, alive after the scene lets go, so that both
        // can be inspected while more frames run.
        parent->retain();
        m_scene->removeChild(parent, cleanup);
        frames(3);
        // Without cleanup the timer goes on though the nodes have left the scene: 2 + 3 = 5 ticks.
        // The one-second action is still unfinished after five frames and so still counts as
        // running.
        EXPECT_EQ(child->ticks, cleanup ? 2 : 5);
        EXPECT_EQ(child->getNumberOfRunningActions(), cleanup ? 0u : 1u);
        // Stops what the no-cleanup round left running before the nodes are released.
        child->cleanup();
        parent->release();
    }
}

TEST_F(NodeTest, ColourCascadesOnlyWhenEnabled)
{
    engine::NodeRGBA* parent = engine::NodeRGBA::create();
    engine::NodeRGBA* child = engine::NodeRGBA::create();
    parent->addChild(child);
    parent->setColor({ 255, 0, 128 });
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedColor(), (engine::Color3B { 255, 255, 255 }));
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    // Set again with the flags on, since the earlier calls were made while cascading was off. The
    // child is white and opaque, so it shows the parent's values unchanged.
    parent->setColor({ 255, 0, 128 });
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedColor(), (engine::Color3B { 255, 0, 128 }));
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    // The child's own colour is untouched by what it inherits.
    EXPECT_EQ(child->getColor(), (engine::Color3B { 255, 255, 255 }));
    EXPECT_EQ(child->getOpacity(), 255);
}

TEST_F(NodeTest, VisitDrawsNegativeZChildrenFirstAndSkipsInvisibleSubtrees)
{
    struct Drawn : Node {
        std::vector<std::string>* log;
        std::string name;
        void draw() override { log->push_back(name); }
    };
    std::vector<std::string> log;
    auto make = [&](const char* name) {
        auto* node = new Drawn();
        node->log = &log;
        node->name = name;
        node->autorelease();
        return node;
    };
    Drawn* root = make("root");
    root->addChild(make("z1"), 1);
    root->addChild(make("z-1"), -1);
    root->addChild(make("z0"), 0);
    root->addChild(make("z-2"), -2);
    Drawn* hidden = make("hidden");
    hidden->addChild(make("under hidden"), 0);
    hidden->setVisible(false);
    // At z -3 the hidden node would be drawn before all others, so a missed visibility check would
    // appear at the head of the log.
    root->addChild(hidden, -3);
    root->visit();
    EXPECT_EQ(log, (std::vector<std::string> { "z-2", "z-1", "root", "z0", "z1" }));
    // Each matrix pushed during the visit must have been popped again, also on the path that skips
    // a hidden subtree.
    EXPECT_EQ(engine::MatrixStack::modelView().depth(), 1u);
}

TEST_F(NodeTest, ADirectlyDeletedChildLeavesItsParentsList)
{
    Node* parent = Node::create();
    auto* child = new Node();
    parent->addChild(child);
    // Drops the reference from new and leaves only the parent's. The delete then bypasses the
    // count, so the destructor has to take the child out of the parent's list.
    child->release();
    delete child; // as a script's delete() does
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

TEST_F(NodeTest, RemovingASiblingFromOnExitIsSafe)
{
    struct Remover : Node {
        Node* victim = nullptr;
        void onExit() override
        {
            Node::onExit();
            if (victim && victim->getParent())
                victim->removeFromParent();
        }
    };
    auto* remover = new Remover();
    remover->autorelease();
    Node* parent = Node::create();
    Node* victim = Node::create();
    remover->victim = victim;
    // Equal z-orders keep arrival order, so the remover stands before its victim. Its onExit
    // therefore changes the parent's list while the parent is still removing the children.
    parent->addChild(remover);
    parent->addChild(victim);
    // The parent must be running, otherwise removal would not call onExit at all.
    m_scene->addChild(parent);
    parent->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_FALSE(victim->isRunning());
}

} // namespace
