#include "engine/renderer/QuadBatch.h"

#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderTexture.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using testsupport::HeadlessGL;
using testsupport::TempFolder;

// A node that runs its own drawing code where it is visited.
class DrawHook : public engine::Node {
public:
    static DrawHook* create(std::function<void()> onDraw)
    {
        auto* node = new DrawHook();
        node->init();
        node->m_onDraw = std::move(onDraw);
        node->autorelease();
        return node;
    }
    void draw() override { m_onDraw(); }

private:
    std::function<void()> m_onDraw;
};

// 8 x 4 images of four colour blocks (so that filtering and orientation show), one opaque
// and one half transparent (so that the order of overlapping draws shows).
std::vector<unsigned char> blocks(unsigned char alpha, unsigned char tint)
{
    std::vector<unsigned char> p(8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            unsigned char* q = &p[static_cast<std::size_t>(y * 8 + x) * 4];
            q[0] = x < 4 ? 255 : tint;
            q[1] = y < 2 ? 200 : 40;
            q[2] = x < 4 ? tint : 255;
            q[3] = alpha;
        }
    return p;
}

class QuadBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        std::vector<unsigned char> a = blocks(255, 0), b = blocks(128, 90);
        ASSERT_TRUE(testsupport::writeTestPng(m_dir.file("a.png"), 8, 4, a.data()));
        ASSERT_TRUE(testsupport::writeTestPng(m_dir.file("b.png"), 8, 4, b.data()));
        m_a = engine::TextureCache::getInstance().addImage(m_dir.file("a.png"));
        m_b = engine::TextureCache::getInstance().addImage(m_dir.file("b.png"));
        ASSERT_NE(m_a, nullptr);
        ASSERT_NE(m_b, nullptr);
    }
    void TearDown() override
    {
        engine::QuadBatch::setMergingEnabled(true);
        engine::TextureCache::getInstance().removeAllTextures();
    }

    engine::Sprite* sprite(engine::Texture2D* texture, float x, float y, float scale = 2.f)
    {
        engine::Sprite* s = engine::Sprite::createWithTexture(texture);
        s->setPosition(engine::Point(x, y));
        s->setScale(scale);
        return s;
    }

    // The scene drawn in one frame; its draw calls and pixels.
    engine::CapturedFrame draw(
        const std::function<void(engine::Node*)>& build, bool merging, unsigned* drawCalls)
    {
        engine::QuadBatch::setMergingEnabled(merging);
        engine::Node* root = engine::Node::create();
        root->retain();
        build(root);
        root->onEnter();
        m_gl.beginFrame();
        engine::gl::resetDrawCalls();
        root->visit();
        EXPECT_FALSE(engine::QuadBatch::isPending());
        *drawCalls = engine::gl::getDrawCalls();
        engine::CapturedFrame frame = m_gl.read();
        root->onExit();
        root->release();
        engine::QuadBatch::setMergingEnabled(true);
        return frame;
    }

    HeadlessGL m_gl { 96, 64 };
    TempFolder m_dir;
    engine::Texture2D* m_a = nullptr;
    engine::Texture2D* m_b = nullptr;
};

// Whatever comes between, merged drawing shows the pixels of every quad drawn on its own,
// in fewer draw calls: runs of one state join, draws of one state apart from others join
// across them, and everything else ends the runs before it.
TEST_F(QuadBatchTest, MergedDrawingShowsThePixelsOfDrawsOfTheirOwn)
{
    REQUIRE_GL(m_gl);
    struct Case {
        const char* what;
        std::function<void(engine::Node*)> build;
        unsigned mergedDrawCalls;
        unsigned ownDrawCalls;
    };
    const Case cases[] = {
        { "five sprites of one texture, one turned and one scaled",
            [&](engine::Node* root) {
                for (int i = 0; i < 5; ++i)
                    root->addChild(sprite(m_a, 10.f + 17.f * static_cast<float>(i), 20.f));
                static_cast<engine::Node*>(root->getChildren()->objectAtIndex(1))->setRotation(30.f);
                static_cast<engine::Node*>(root->getChildren()->objectAtIndex(3))->setScale(3.5f);
            },
            1, 5 },
        { "two textures taking turns, apart: each joins its own run",
            [&](engine::Node* root) {
                for (int i = 0; i < 4; ++i)
                    root->addChild(sprite(i % 2 ? m_b : m_a, 10.f + 22.f * static_cast<float>(i), 30.f));
            },
            2, 4 },
        { "two textures taking turns, overlapping: the order stays",
            [&](engine::Node* root) {
                root->addChild(sprite(m_a, 20, 30));
                root->addChild(sprite(m_b, 26, 32));
                root->addChild(sprite(m_a, 32, 34));
                root->addChild(sprite(m_b, 70, 30)); // apart: joins the first b run
            },
            3, 4 },
        { "a colour layer between two sprites",
            [&](engine::Node* root) {
                root->addChild(sprite(m_a, 20, 30));
                engine::LayerColor* layer = engine::LayerColor::create({ 0, 0, 255, 100 }, 30, 30);
                layer->setPosition(engine::Point(20, 20));
                root->addChild(layer);
                root->addChild(sprite(m_a, 70, 30));
            },
            3, 3 },
        { "clipping rectangles between, their children half outside",
            [&](engine::Node* root) {
                root->addChild(sprite(m_a, 15, 30));
                auto* clip = engine::ClippingRectangleNode::create(engine::Rect(40, 0, 10, 64));
                clip->addChild(sprite(m_a, 45, 30));
                clip->addChild(sprite(m_a, 45, 45));
                root->addChild(clip);
                // Drawn before the next clip, whose scissor box starts as the last one's.
                root->addChild(sprite(m_a, 80, 30));
                auto* second = engine::ClippingRectangleNode::create(engine::Rect(60, 0, 10, 64));
                second->addChild(sprite(m_a, 65, 45));
                root->addChild(second);
            },
            4, 5 },
        { "z-orders interleaved, with children under and over their sprite",
            [&](engine::Node* root) {
                engine::Sprite* parent = sprite(m_a, 48, 32, 3.f);
                parent->addChild(sprite(m_b, 0, 0, 0.5f), -1);
                parent->addChild(sprite(m_b, 8, 4, 0.5f), 1);
                root->addChild(parent, 0);
                root->addChild(sprite(m_b, 10, 10), 2);
                root->addChild(sprite(m_a, 10, 50), -1);
                root->addChild(sprite(m_a, 85, 10), 1);
            },
            4, 6 },
        { "a sprite hidden in the middle of a run",
            [&](engine::Node* root) {
                for (int i = 0; i < 3; ++i)
                    root->addChild(sprite(m_a, 15.f + 30.f * static_cast<float>(i), 30.f));
                static_cast<engine::Node*>(root->getChildren()->objectAtIndex(1))->setVisible(false);
            },
            1, 2 },
        { "another blend function in the middle of a run",
            [&](engine::Node* root) {
                root->addChild(sprite(m_a, 15, 30));
                engine::Sprite* added = sprite(m_b, 25, 30);
                added->setBlendFunc(engine::BlendFunc { GL_ONE, GL_ONE });
                root->addChild(added);
                root->addChild(sprite(m_a, 35, 30));
            },
            3, 3 },
        { "a batch node between sprites of its texture",
            [&](engine::Node* root) {
                root->addChild(sprite(m_a, 10, 10));
                engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(m_a);
                batch->setPosition(engine::Point(30, 5));
                batch->setRotation(10.f);
                for (int i = 0; i < 3; ++i)
                    batch->addChild(sprite(m_a, 10.f * static_cast<float>(i), 20.f * static_cast<float>(i)));
                root->addChild(batch);
                root->addChild(sprite(m_a, 85, 50));
            },
            1, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned merged = 0, own = 0;
        engine::CapturedFrame together = draw(c.build, true, &merged);
        engine::CapturedFrame apart = draw(c.build, false, &own);
        EXPECT_EQ(merged, c.mergedDrawCalls);
        EXPECT_EQ(own, c.ownDrawCalls);
        EXPECT_EQ(together.pixels, apart.pixels);
        EXPECT_GT(m_gl.countInk(0, 0, 96, 64), 100);
    }
}

// Drawing into a render texture in the middle of a run: what was pending belongs to the
// screen, what is drawn between begin and end to the texture.
TEST_F(QuadBatchTest, RenderTextureInTheMiddleOfARunGetsOnlyItsOwnQuads)
{
    REQUIRE_GL(m_gl);
    engine::RenderTexture* target = engine::RenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    target->retain();
    auto build = [&](engine::Node* root) {
        root->addChild(sprite(m_a, 10, 10));
        root->addChild(DrawHook::create([&] {
            target->beginWithClear(0, 0, 0, 0);
            engine::Sprite* inside = sprite(m_b, 16, 16);
            inside->retain();
            inside->visit();
            inside->release();
            target->end();
        }));
        target->setPosition(engine::Point(60, 40));
        target->removeFromParentAndCleanup(false); // the last frame's root may live on in the pool
        root->addChild(target);
        root->addChild(sprite(m_a, 10, 50));
    };
    unsigned merged = 0, own = 0;
    engine::CapturedFrame together = draw(build, true, &merged);
    engine::CapturedFrame inTarget = target->readPixels();
    engine::CapturedFrame apart = draw(build, false, &own);
    EXPECT_EQ(together.pixels, apart.pixels);
    EXPECT_EQ(inTarget.pixels, target->readPixels().pixels);
    EXPECT_EQ(own, 4u);
    EXPECT_EQ(merged, 4u); // a | b in the target | the target's sprite, a
    // The target shows b in its middle and nothing of the first sprite in its corner.
    ASSERT_EQ(inTarget.width, 32);
    EXPECT_GT(inTarget.at(16, 16)[3], 0);
    EXPECT_EQ(inTarget.at(4, 23)[3], 0); // where the first sprite lies on the screen
    target->release();
}

// A texture written between two draws that sample it: the first shows the old pixels.
TEST_F(QuadBatchTest, TextureRewrittenInTheMiddleOfARunShowsOldThenNewPixels)
{
    REQUIRE_GL(m_gl);
    std::vector<unsigned char> red(8 * 4 * 4), green(8 * 4 * 4);
    for (std::size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255, red[i + 3] = 255;
        green[i + 1] = 255, green[i + 3] = 255;
    }
    engine::Texture2D* texture = new engine::Texture2D();
    ASSERT_TRUE(texture->initWithPremultipliedRgbaTopFirst(red.data(), 8, 4));
    auto build = [&](engine::Node* root) {
        ASSERT_TRUE(texture->initWithPremultipliedRgbaTopFirst(red.data(), 8, 4));
        root->addChild(sprite(texture, 20, 30));
        root->addChild(
            DrawHook::create([&] { texture->initWithPremultipliedRgbaTopFirst(green.data(), 8, 4); }));
        root->addChild(sprite(texture, 60, 30));
    };
    unsigned merged = 0, own = 0;
    engine::CapturedFrame together = draw(build, true, &merged);
    EXPECT_EQ(m_gl.pixel(20, 30), (engine::Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(m_gl.pixel(60, 30), (engine::Color4B { 0, 255, 0, 255 }));
    engine::CapturedFrame apart = draw(build, false, &own);
    EXPECT_EQ(together.pixels, apart.pixels);
    EXPECT_EQ(merged, 2u);
    texture->release();
}

// Outside a visit (a draw called by hand) a quad reaches GL at once.
TEST_F(QuadBatchTest, DrawOutsideAVisitReachesGLAtOnce)
{
    REQUIRE_GL(m_gl);
    engine::Sprite* s = sprite(m_a, 30, 30);
    s->retain();
    m_gl.beginFrame();
    engine::gl::resetDrawCalls();
    s->draw(); // under the identity: the sprite's own corner at the origin
    EXPECT_FALSE(engine::QuadBatch::isPending());
    EXPECT_EQ(engine::gl::getDrawCalls(), 1u);
    EXPECT_GT(m_gl.countInk(0, 0, 8, 4), 0);
    s->release();
}

} // namespace
