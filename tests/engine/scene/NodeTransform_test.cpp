// Transforms cached across frames: a scene is drawn once (every node's transform now
// cached), one property changes, and the scene must then match, in world transforms and in
// pixels, the same scene built afresh with the changed property.
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"
#include "../sprite/SpriteTestImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using engine::Node;
using engine::Point;
using engine::Sprite;

// The defaults give a full picture to start from. With scale 2 and a centred anchor, the 8 x 4
// parent has its lower-left corner at (20 - 8, 24 - 4) = (12, 20) in the holder. The child's (7,
// 3) then lands at (12 + 14, 20 + 6) = (26, 26), or (30, 28) once the root's (4, 2) is added.
struct Params {
    Point rootPosition { 4, 2 };
    float rootScale = 1.f;
    Point parentPosition { 20, 24 };
    float parentRotation = 0.f;
    float parentScaleX = 2.f, parentScaleY = 2.f;
    Point parentAnchor { 0.5f, 0.5f };
    bool parentIgnoresAnchor = false;
    engine::Size parentContentSize { 8, 4 };
    Point childPosition { 7, 3 }; // overlapping the parent
    float childRotation = 30.f;
    int childZOrder = 0;
    bool childUnderOther = false;
    bool childVisible = true;
};

// root (plain node) > holder (plain node or batch) > parent, sibling, other (sprites);
// child (sprite) under parent or other, grandchild under child.
struct Scene {
    // Only root is retained here. The other pointers are plain views into its tree and are good as
    // long as root lives and the node stays attached.
    Node* root = nullptr;
    Node* holder = nullptr;
    Sprite* parent = nullptr;
    Sprite* sibling = nullptr;
    Sprite* other = nullptr;
    Sprite* child = nullptr;
    Sprite* grandchild = nullptr;

    // Builds the whole tree from the parameters alone, so two scenes given equal Params must end
    // up with equal transforms and pixels, whatever was cached elsewhere.
    Scene(engine::Texture2D* texture, const Params& p, bool batched)
    {
        root = Node::create();
        root->retain();
        root->setPosition(p.rootPosition);
        root->setScale(p.rootScale);
        if (batched)
            holder = engine::SpriteBatchNode::createWithTexture(texture, 1);
        else
            holder = Node::create();
        root->addChild(holder);
        parent = Sprite::createWithTexture(texture);
        parent->setPosition(p.parentPosition);
        parent->setRotation(p.parentRotation);
        parent->setScaleX(p.parentScaleX);
        parent->setScaleY(p.parentScaleY);
        parent->setContentSize(p.parentContentSize);
        parent->setAnchorPoint(p.parentAnchor);
        parent->ignoreAnchorPointForPosition(p.parentIgnoresAnchor);
        holder->addChild(parent, 0);
        sibling = Sprite::createWithTexture(texture);
        sibling->setPosition(Point(34, 34));
        sibling->setScale(3.f);
        holder->addChild(sibling, 1);
        other = Sprite::createWithTexture(texture);
        other->setPosition(Point(46, 12));
        other->setRotation(90.f);
        holder->addChild(other, 2);
        child = Sprite::createWithTexture(texture);
        child->setPosition(p.childPosition);
        child->setRotation(p.childRotation);
        child->setVisible(p.childVisible);
        (p.childUnderOther ? other : parent)->addChild(child, p.childZOrder);
        grandchild = Sprite::createWithTexture(texture);
        grandchild->setPosition(Point(2, 8));
        grandchild->setScale(0.5f);
        child->addChild(grandchild);
    }
    // Gives back the one reference the constructor took. Copying is deleted because two copies
    // would each release the same root.
    ~Scene() { root->release(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
};

// Compares the six entries with an absolute slack. Floats between 32 and 64 lie about 4e-6 apart,
// so 1e-4 leaves room for rounding in the translations but not for a stale position.
void expectSameTransform(const engine::AffineTransform& got, const engine::AffineTransform& want)
{
    const float tolerance = 1e-4f;
    EXPECT_NEAR(got.a, want.a, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.c, want.c, tolerance);
    EXPECT_NEAR(got.d, want.d, tolerance);
    EXPECT_NEAR(got.tx, want.tx, tolerance);
    EXPECT_NEAR(got.ty, want.ty, tolerance);
}

struct Case {
    const char* name;
    // Changes the live scene and the parameters the fresh one is built from alike.
    std::function<void(Scene&, Params&)> change;
};

// Each entry starts from default Params and a new live scene, so entries do not build on one
// another and their order does not matter.
const Case kCases[] = {
    { "root position",
        [](Scene& s, Params& p) {
            // Only the root's setter is called, yet nodes several levels below must follow: the
            // child's world position goes from (30, 28) to (20, 35).
            p.rootPosition = { -6, 9 };
            s.root->setPosition(p.rootPosition);
        } },
    { "root scale",
        [](Scene& s, Params& p) {
            p.rootScale = 0.75f;
            s.root->setScale(p.rootScale);
        } },
    { "parent position",
        [](Scene& s, Params& p) {
            p.parentPosition = { 30, 18 };
            s.parent->setPosition(p.parentPosition);
        } },
    { "parent position by x alone",
        [](Scene& s, Params& p) {
            // Goes through the single-axis setter, which has to drop cached transforms just as
            // setPosition does; y stays at 24.
            p.parentPosition.x = 13;
            s.parent->setPositionX(13);
        } },
    { "parent rotation",
        [](Scene& s, Params& p) {
            p.parentRotation = 135.f;
            s.parent->setRotation(p.parentRotation);
        } },
    { "parent scale x",
        [](Scene& s, Params& p) {
            // A negative factor mirrors as well as resizes: the child's offset from the parent's
            // origin goes from 7 x 2 = 14 to 7 x -1.5 = -10.5.
            p.parentScaleX = -1.5f;
            s.parent->setScaleX(p.parentScaleX);
        } },
    { "parent uniform scale",
        [](Scene& s, Params& p) {
            p.parentScaleX = p.parentScaleY = 3.f;
            s.parent->setScale(3.f);
        } },
    { "parent anchor",
        [](Scene& s, Params& p) {
            // The anchor in points goes from (4, 2) to (0, 4), so at scale 2 the parent's origin
            // moves from (12, 20) to (20, 16) and carries the children along.
            p.parentAnchor = { 0.f, 1.f };
            s.parent->setAnchorPoint(p.parentAnchor);
        } },
    { "parent ignores its anchor",
        [](Scene& s, Params& p) {
            // Scaling still pivots on the anchor, which now sits at position plus anchor points,
            // (24, 26). The origin therefore moves from (12, 20) to (16, 22), not to the position
            // itself.
            p.parentIgnoresAnchor = true;
            s.parent->ignoreAnchorPointForPosition(true);
        } },
    { "parent content size",
        [](Scene& s, Params& p) {
            // The anchor is a fraction of the size, so resizing moves the origin too: anchor
            // points of (10, 5) at scale 2 put it at (0, 14), and the children shift with it.
            p.parentContentSize = { 20, 10 };
            s.parent->setContentSize(p.parentContentSize);
        } },
    { "child position",
        [](Scene& s, Params& p) {
            p.childPosition = { -4, 12 };
            s.child->setPosition(p.childPosition);
        } },
    { "child rotation",
        [](Scene& s, Params& p) {
            p.childRotation = -60.f;
            s.child->setRotation(p.childRotation);
        } },
    { "child hidden",
        [](Scene& s, Params& p) {
            // No transform changes here, so only the pixel comparison can notice this case. The
            // grandchild has to vanish together with the child.
            p.childVisible = false;
            s.child->setVisible(false);
        } },
    { "child behind its parent",
        [](Scene& s, Params& p) {
            // Transforms stay equal here too. The draw order shows only because the child overlaps
            // its parent.
            p.childZOrder = -1;
            s.child->setZOrder(-1);
        } },
    { "child moved to another parent",
        [](Scene& s, Params& p) {
            p.childUnderOther = true;
            // Holds the child across the move, since removal drops the old parent's reference
            // before the new parent has taken one.
            s.child->retain();
            s.child->removeFromParentAndCleanup(false);
            s.other->addChild(s.child, p.childZOrder);
            s.child->release();
        } },
};

// The parameter chooses the holder: false gives a plain Node, true a SpriteBatchNode, so both
// drawing paths face the same cases.
class NodeTransformTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        ASSERT_TRUE(spritetest::writeQuadrantPng(m_dir.file("quad.png")));
        m_texture = engine::TextureCache::getInstance().addImage(m_dir.file("quad.png"));
        ASSERT_NE(m_texture, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the textures are dropped while the GL
    // context still exists.
    void TearDown() override { engine::TextureCache::getInstance().removeAllTextures(); }

    engine::CapturedFrame draw(Node* root)
    {
        m_gl.beginFrame();
        root->visit();
        return m_gl.read();
    }

    testsupport::HeadlessGL m_gl { 64, 64 };
    testsupport::TempFolder m_dir;
    engine::Texture2D* m_texture = nullptr;
};

TEST_P(NodeTransformTest, AChangeAfterACachedFrameMatchesAFreshScene)
{
    const bool batched = GetParam();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Params params;
        Scene live(m_texture, params, batched);
        // Read between frames as a script would, so every transform is cached here too.
        live.grandchild->convertToWorldSpace(Point(1, 1));
        // This draw fills the caches that the change must then invalidate; its picture is also
        // kept to prove that the change is visible.
        engine::CapturedFrame before = draw(live.root);
        c.change(live, params);

        // Built after the change and not yet drawn, so its transforms come from the new values
        // with no earlier frame behind them.
        Scene fresh(m_texture, params, batched);
        // A script's reads between frames see the change before any visit.
        for (auto [got, want] : { std::pair(live.child, fresh.child),
                 std::pair(live.grandchild, fresh.grandchild), std::pair(live.parent, fresh.parent) }) {
            // Checked before the live scene is drawn again, so a cache refreshed only during visit
            // would fail here.
            expectSameTransform(got->nodeToWorldTransform(), want->nodeToWorldTransform());
            Point g = got->convertToWorldSpace(Point(3, 1)), w = want->convertToWorldSpace(Point(3, 1));
            EXPECT_NEAR(g.x, w.x, 1e-3f);
            EXPECT_NEAR(g.y, w.y, 1e-3f);
        }
        engine::CapturedFrame after = draw(live.root);
        engine::CapturedFrame expected = draw(fresh.root);
        // Guards against two blank frames comparing equal.
        EXPECT_GT(m_gl.countInk(0, 0, 64, 64), 0);
        // Exact equality, with no tolerance: both scenes go through the same drawing path with the
        // same values.
        EXPECT_TRUE(after.pixels == expected.pixels);
        // Every case changes the picture, so a change that went unseen cannot pass.
        EXPECT_FALSE(before.pixels == after.pixels);
        // And the frame after that (nothing changed) still shows it.
        EXPECT_TRUE(draw(live.root).pixels == expected.pixels);
    }
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodeTransformTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& param) {
        return std::string(param.param ? "Batched" : "Alone");
    });

} // namespace
