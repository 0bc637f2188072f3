/*
 * Checks that a sprite batch puts the same pixels on screen as its sprites drawn one by one, and
 * that its atlas keeps in step as sprites are added, reordered, hidden or removed. The fixture
 * loads one small image, and a batch and its sprites use the same texture. Sprites write their
 * quads into the atlas when the batch is visited, and the batch then draws that atlas, so quads,
 * dirty flags and pixels are checked after a visit. Frames to be compared are read out before the
 * next beginFrame, since both drawings use the same surface.
 */
#include "engine/sprite/SpriteBatchNode.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"
#include "SpriteTestImages.h"
#include "support/LogCapture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace spritetest;
using testsupport::HeadlessGL;
using testsupport::TempFolder;

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_gl.ok())
            SKIP_WITHOUT_SURFACE("no headless OpenGL ES 2 context");
        ASSERT_TRUE(writeQuadrantPng(m_dir.file("quad.png")));
        m_texture = engine::TextureCache::getInstance().addImage(m_dir.file("quad.png"));
        ASSERT_NE(m_texture, nullptr);
    }
    void TearDown() override { engine::TextureCache::getInstance().removeAllTextures(); }

    // A little scene of sprites: moved, turned, scaled, tinted, one with a child sprite.
    void populate(const std::function<void(engine::Sprite*)>& add)
    {
        // The callback lets one scene go into a plain node and into a batch, in the same order.
        // Turns are multiples of 90 degrees and the scales are whole, which keeps edges on pixel
        // borders; the last sprite's opacity of 128 brings in blending.
        struct {
            float x, y, rotation, scale;
            std::uint8_t opacity;
        } specs[] = { { 10, 10, 0, 1, 255 }, { 30, 12, 90, 1, 255 }, { 20, 40, 180, 2, 255 },
            { 50, 50, 270, 1, 128 } };
        for (const auto& s : specs) {
            engine::Sprite* sprite = engine::Sprite::createWithTexture(m_texture);
            sprite->setPosition(engine::Point(s.x, s.y));
            sprite->setRotation(s.rotation);
            sprite->setScale(s.scale);
            sprite->setOpacity(s.opacity);
            add(sprite);
        }
    }

    HeadlessGL m_gl { 64, 64 };
    TempFolder m_dir;
    engine::Texture2D* m_texture = nullptr;
};

TEST_F(BatchTest, BatchDrawsLikeTheSameSpritesDrawnAlone)
{
    engine::Node* root = engine::Node::create();
    populate([&](engine::Sprite* s) { root->addChild(s); });
    auto* withChild = static_cast<engine::Sprite*>(root->getChildren()->objectAtIndex(0));
    engine::Sprite* child = engine::Sprite::createWithTexture(m_texture);
    child->setPosition(engine::Point(8, 8));
    withChild->addChild(child);
    m_gl.beginFrame();
    root->visit();
    engine::CapturedFrame alone = m_gl.read();

    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(m_texture, 2);
    ASSERT_NE(batch, nullptr);
    populate([&](engine::Sprite* s) { batch->addChild(s); });
    auto* batchedParent = static_cast<engine::Sprite*>(batch->getChildren()->objectAtIndex(0));
    engine::Sprite* batchedChild = engine::Sprite::createWithTexture(m_texture);
    batchedChild->setPosition(engine::Point(8, 8));
    batchedParent->addChild(batchedChild);
    // Five sprites in an atlas made for two: it grew.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 5u);
    m_gl.beginFrame();
    engine::gl::resetDrawCalls();
    batch->visit();
    EXPECT_EQ(engine::gl::getDrawCalls(), 1u);
    engine::CapturedFrame batched = m_gl.read();

    ASSERT_EQ(alone.pixels.size(), batched.pixels.size());
    int differing = 0, ink = 0;
    // Steps over RGBA pixels and compares the three colour channels. A difference of up to 2 is
    // taken as rounding, and the break counts a pixel once however many channels differ.
    for (std::size_t i = 0; i < alone.pixels.size(); i += 4) {
        ink += alone.pixels[i] || alone.pixels[i + 1] || alone.pixels[i + 2];
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(alone.pixels[i + c] - batched.pixels[i + c]) > 2) {
                ++differing;
                break;
            }
    }
    // Two blank frames would match too, so the scene must have left enough lit pixels.
    EXPECT_GT(ink, 150);
    EXPECT_EQ(differing, 0);
}

// The vertex buffer stays across frames and grows with the atlas; after growing past its
// capacity, shrinking to a few sprites and to none, and growing again, every frame still
// shows exactly the sprites the batch holds.
TEST_F(BatchTest, VertexBufferFollowsTheSpriteCountUpAndDown)
{
    // Builds sprite i the same way whenever it is called, which lets a lone copy be made of a
    // batched sprite. For i = 10, x is 4 + 70 % 56 = 18, y is 2 + 130 % 60 = 12 and the turn is 10
    // % 4 * 90 = 180 degrees.
    auto place = [this](int i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(m_texture);
        sprite->setPosition(
            engine::Point(static_cast<float>(4 + i * 7 % 56), static_cast<float>(2 + i * 13 % 60)));
        sprite->setRotation(static_cast<float>(i % 4 * 90));
        return sprite;
    };
    auto countDiffering = [](const engine::CapturedFrame& a, const engine::CapturedFrame& b) {
        int differing = 0;
        for (std::size_t i = 0; i < a.pixels.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(a.pixels[i + c] - b.pixels[i + c]) > 2) {
                    ++differing;
                    break;
                }
        return differing;
    };
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(m_texture, 1);
    batch->retain();
    // Plain pointers, where position i matches place(i); an entry is popped as soon as its sprite
    // leaves the batch, so none is used after removal.
    std::vector<engine::Sprite*> sprites;
    // From a capacity of 1 the counts jump to 300, add a single sprite, fall to 3 and to 0, then
    // rise again to 40, so stale quads from a larger round would show.
    for (int count : { 3, 300, 301, 3, 0, 40, 1 }) {
        SCOPED_TRACE(count);
        while (static_cast<int>(sprites.size()) < count) {
            sprites.push_back(place(static_cast<int>(sprites.size())));
            batch->addChild(sprites.back());
        }
        while (static_cast<int>(sprites.size()) > count) {
            batch->removeChild(sprites.back(), true);
            sprites.pop_back();
        }
        ASSERT_EQ(batch->getTextureAtlas()->getTotalQuads(), static_cast<unsigned>(count));
        // Two frames: the second one reuses the buffer the first one filled.
        for (int frame = 0; frame < 2; ++frame) {
            // Moving the sprites up by one makes the second frame differ from the first, so a
            // buffer that was not refilled would be noticed.
            if (frame == 1)
                for (engine::Sprite* sprite : sprites)
                    sprite->setPositionY(sprite->getPositionY() + 1.f);
            m_gl.beginFrame();
            batch->visit();
            engine::CapturedFrame batched = m_gl.read();

            engine::Node* alone = engine::Node::create();
            for (std::size_t i = 0; i < sprites.size(); ++i) {
                engine::Sprite* copy = place(static_cast<int>(i));
                // The batched sprites move up by 1 in a round's second frame, so the copy takes
                // the present position instead of the one from place.
                copy->setPosition(sprites[i]->getPosition());
                alone->addChild(copy);
            }
            m_gl.beginFrame();
            alone->visit();
            // Reads the frame of lone sprites: it must be dark for a count of 0 and lit otherwise,
            // so for other counts the comparison below is not between two blank frames.
            EXPECT_EQ(m_gl.countInk(0, 0, 64, 64) > 0, count > 0);
            EXPECT_EQ(countDiffering(batched, m_gl.read()), 0);
        }
    }
    batch->release();
}

// The atlas index is a sprite's place in drawing order, sorted by z, so an insert, a reorder or a
// removal can shift the indices of others.
TEST_F(BatchTest, AtlasIndicesFollowDrawingOrder)
{
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(m_texture, 4);
    engine::Sprite* a = engine::Sprite::createWithTexture(m_texture);
    engine::Sprite* b = engine::Sprite::createWithTexture(m_texture);
    engine::Sprite* c = engine::Sprite::createWithTexture(m_texture);
    engine::Sprite* under = engine::Sprite::createWithTexture(m_texture);
    EXPECT_EQ(a->getAtlasIndex(), engine::Sprite::kIndexNotInitialized);
    batch->addChild(a, 0);
    batch->addChild(b, 5);
    batch->addChild(c, 1); // lands between a and b
    EXPECT_EQ(a->getAtlasIndex(), 0);
    EXPECT_EQ(c->getAtlasIndex(), 1);
    EXPECT_EQ(b->getAtlasIndex(), 2);
    // A child with negative z draws before its parent.
    c->addChild(under, -1);
    EXPECT_EQ(under->getAtlasIndex(), 1);
    EXPECT_EQ(c->getAtlasIndex(), 2);
    EXPECT_EQ(b->getAtlasIndex(), 3);
    EXPECT_EQ(under->getBatchNode(), batch);
    // With z 10, a moves past b: the order becomes under, c, b, a, and under drops from 1 to 0.
    batch->reorderChild(a, 10);
    EXPECT_EQ(a->getAtlasIndex(), 3);
    EXPECT_EQ(under->getAtlasIndex(), 0);

    // The batch may hold the last reference, so the test takes its own to be able to look at the
    // sprite after the removal.
    a->retain();
    batch->removeChild(a, true);
    EXPECT_EQ(a->getAtlasIndex(), engine::Sprite::kIndexNotInitialized);
    EXPECT_EQ(a->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);
    a->release();
}

// Moving a parent marks its child too, since a child's quad is stored in batch coordinates and
// depends on where the parent is.
TEST_F(BatchTest, DirtyMarksPropagateToChildren)
{
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(m_texture);
    engine::Sprite* parent = engine::Sprite::createWithTexture(m_texture);
    engine::Sprite* child = engine::Sprite::createWithTexture(m_texture);
    batch->addChild(parent);
    parent->addChild(child);
    m_gl.beginFrame();
    batch->visit();
    EXPECT_FALSE(parent->isDirty());
    EXPECT_FALSE(child->isDirty());
    parent->setPosition(engine::Point(5, 5));
    EXPECT_TRUE(parent->isDirty());
    EXPECT_TRUE(child->isDirty());
    // The child's quad follows its parent once the batch refreshes.
    batch->visit();
    const engine::Quad& q = child->getQuad();
    // The parent's own origin sits at (1, 3) in the batch; the child, centred on it, starts
    // half its size further down and left.
    EXPECT_FLOAT_EQ(q.bl.x, -3.f);
    EXPECT_FLOAT_EQ(q.bl.y, 1.f);
    // Hiding collapses the quad: shown, the child's right edge would be at -3 + 8 = 5 instead of
    // 0.
    parent->setVisible(false);
    batch->visit();
    EXPECT_FLOAT_EQ(child->getQuad().tr.x, 0.f); // hidden with its parent
}

// Stands for a subclass that writes its own quad into the atlas, as animated sprites do.
class ShiftedSprite : public engine::Sprite {
public:
    // Recomputes the quad when dirty, writes a moved copy into the atlas and then clears the
    // flags, so an unmoved sprite is not written again on the next visit. The children are updated
    // outside the check, because they can be dirty while this sprite is not. It needs a valid
    // atlas index, so the sprite must be in a batch.
    void updateTransform() override
    {
        if (isDirty()) {
            computeBatchQuad();
            engine::Quad shifted = getQuad();
            for (engine::QuadVertex* v : { &shifted.bl, &shifted.br, &shifted.tl, &shifted.tr })
                v->x += 20.f;
            getTextureAtlas()->updateQuad(shifted, static_cast<unsigned>(getAtlasIndex()));
            clearDirtyFlags();
        }
        updateChildTransforms();
    }
};

TEST_F(BatchTest, SubclassBatchRefreshDecidesWhatReachesTheScreen)
{
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(m_texture);
    auto* sprite = new ShiftedSprite();
    ASSERT_TRUE(sprite->initWithTexture(m_texture));
    sprite->autorelease();
    sprite->setPosition(engine::Point(10, 10));
    batch->addChild(sprite);
    m_gl.beginFrame();
    batch->visit();
    // The unshifted centre stays dark, so the batch drew the quad from the atlas and not the one
    // getQuad returns.
    EXPECT_EQ(m_gl.pixel(10, 10), kBlack);
    // x 6..14 moved right by 20: red at the top left, white at the bottom right.
    EXPECT_EQ(m_gl.pixel(27, 11), kRed);
    EXPECT_EQ(m_gl.pixel(33, 9), kWhite);
}

// Children that are not sprites are refused with a log line, and a file that cannot be loaded
// gives a null batch.
TEST_F(BatchTest, BlendFunctionAndNonSpriteChildren)
{
    testsupport::LogCapture logs;
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(m_texture);
    batch->addChild(engine::Node::create());
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_TRUE(logs.contains("SpriteBatchNode: only sprites can be added"));
    engine::BlendFunc additive { 0x0302, 1 };
    batch->setBlendFunc(additive);
    EXPECT_EQ(batch->getBlendFunc(), additive);
    EXPECT_EQ(engine::SpriteBatchNode::create(m_dir.file("nothing.png"), 50), nullptr);
}

// An untinted batch draws through the texture-only program; a tint anywhere in it brings
// the colour program back. Either way the pixels are those of the colour program: filtered
// at an odd scale and turned, over a gradient of colour and alpha, blended.
TEST_F(BatchTest, UntintedBatchDrawsExactlyWhatTheColourProgramDraws)
{
    // Alpha runs from 40 to 40 + 15 * 13 = 235, so no texel is fully clear or opaque and blending
    // touches them all. Red and green reach 15 * 17 = 255.
    std::vector<unsigned char> rgba(16 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            unsigned char* p = &rgba[static_cast<std::size_t>(y * 16 + x) * 4];
            p[0] = static_cast<unsigned char>(x * 17);
            p[1] = static_cast<unsigned char>(y * 17);
            p[2] = static_cast<unsigned char>((x + y) * 8);
            p[3] = static_cast<unsigned char>(40 + (x ^ y) * 13);
        }
    ASSERT_TRUE(testsupport::writeTestPng(m_dir.file("gradient.png"), 16, 16, rgba.data()));
    engine::Texture2D* texture = engine::TextureCache::getInstance().addImage(m_dir.file("gradient.png"));
    ASSERT_NE(texture, nullptr);
    engine::SpriteBatchNode* batch = engine::SpriteBatchNode::createWithTexture(texture, 8);
    ASSERT_NE(batch, nullptr);
    std::vector<engine::Sprite*> sprites;
    for (int i = 0; i < 6; ++i) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
        sprite->setPosition(
            engine::Point(9.3f + static_cast<float>(i) * 8.7f, 11.6f + static_cast<float>(i % 3) * 17.2f));
        sprite->setScale(1.37f);
        sprite->setRotation(static_cast<float>(i) * 23.f);
        batch->addChild(sprite);
        sprites.push_back(sprite);
    }
    engine::ShaderCache& cache = engine::ShaderCache::getInstance();
    engine::GLProgram* colourProgram = cache.programForKey(engine::kShaderPositionTextureColor);
    engine::GLProgram* textureOnly = cache.programForKey(engine::kShaderPositionTexture);
    ASSERT_NE(textureOnly, nullptr);
    // The same quads through the colour program, as the batch drew before.
    auto drawWithColourProgram = [&] {
        // Relies on the atlas still holding the quads from the batch's last visit, so it runs
        // after one. The program is put in use before its uniforms are set, because GL sets
        // uniforms on the current program.
        m_gl.beginFrame();
        colourProgram->use();
        colourProgram->setUniformsForBuiltins();
        engine::gl::blendFunc(batch->getBlendFunc().src, batch->getBlendFunc().dst);
        batch->getTextureAtlas()->drawQuads();
        return m_gl.read();
    };
    // 254 is the smallest step away from full opacity, and a change to one sprite of six must
    // already switch the program for the whole batch.
    struct {
        const char* what;
        engine::Color3B color;
        std::uint8_t opacity;
        bool untinted;
    } cases[]
        = { { "white", { 255, 255, 255 }, 255, true }, { "one sprite faded", { 255, 255, 255 }, 254, false },
              { "one sprite tinted", { 255, 255, 128 }, 255, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sprites[3]->setColor(c.color);
        sprites[3]->setOpacity(c.opacity);
        m_gl.beginFrame();
        batch->visit();
        engine::CapturedFrame batched = m_gl.read();
        // Asked before drawWithColourProgram runs, since that changes the current program.
        GLint used = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &used);
        EXPECT_EQ(static_cast<unsigned>(used), (c.untinted ? textureOnly : colourProgram)->getProgram());
        engine::CapturedFrame expected = drawWithColourProgram();
        int ink = 0;
        for (std::size_t i = 0; i < expected.pixels.size(); i += 4)
            ink += expected.pixels[i] || expected.pixels[i + 1] || expected.pixels[i + 2];
        EXPECT_GT(ink, 1000);
        // Whole frames must be equal byte for byte, alpha included, with no rounding allowance.
        EXPECT_TRUE(batched.pixels == expected.pixels);
    }
}

} // namespace
