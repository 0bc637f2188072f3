#include "VuRoriWorld.h"

#include "VuRoriScript.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "support/LogCapture.h"

#include "vuRori/SuperAnim.h"
#include "vuRori/SuperPsz.h"
#include "vuRori/vuRoriNode.h"
#include "vuRori/vuRoriSprite.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Array.h"
#include "engine/script/lua/LuaHandlerRegistry.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/script/lua/LuaObjectRegistry.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

namespace {

using namespace vuroritest;
using engine::Color4B;

struct RecordingListener : vuRoriNodeListenter {
    std::vector<std::string> events;
    void onSectionEnded(vuRoriNode*, int id, const std::string& section) override
    {
        events.push_back("end " + std::to_string(id) + " " + section);
    }
    void onAnchor(vuRoriNode*, int id, const std::string& anchor) override
    {
        events.push_back("anchor " + std::to_string(id) + " " + anchor);
    }
    void onComponent(vuRoriNode*, int id, int imageId, const engine::Point& p, const animMATRIX& m) override
    {
        std::ostringstream out;
        out << "component " << id << " " << imageId << " " << p.x << "," << p.y << " " << m.a << "," << m.d
            << "," << m.b << "," << m.c << " " << m.tx << "," << m.ty;
        events.push_back(out.str());
    }
};

class VuRoriNodeTest : public vuroritest::ScriptFixture {
protected:
    void SetUp() override
    {
        vuroritest::ScriptFixture::SetUp();
        m_gl = std::make_unique<testsupport::HeadlessGL>(200, 100);
        m_dir = std::make_unique<testsupport::TempFolder>();
        writeSheet(m_dir->path(), "hero",
            { { "hero.swf1.png", { 255, 255, 255, 255 } }, { "ball.png", { 255, 0, 0, 255 } },
                { "box.png", { 0, 255, 0, 255 } } });
        m_sheet = m_dir->file("hero.plist");
    }
    void TearDown() override
    {
        for (vuRoriNode* node : m_nodes) {
            node->onExit();
            node->release();
        }
        m_nodes.clear();
        engine::PoolManager::instance().currentPool().clear();
        vuRoriNode::removeAllUnusing();
        iSuperAnimMap.clear();
        iSuperPszMap.clear();
        m_dir.reset();
        m_gl.reset();
        vuroritest::ScriptFixture::TearDown();
    }

    std::string writeAnim(const std::string& name, const AnimBuilder& builder)
    {
        std::string path = m_dir->file(name);
        builder.write(path);
        return path;
    }

    // A node kept alive by the test and entered into the scene, as a parent would.
    vuRoriNode* makeNode(const std::string& anim, int id, vuRoriNodeListenter* listener = nullptr)
    {
        vuRoriNode* node = vuRoriNode::create(anim.c_str(), id, m_sheet.c_str(), listener);
        if (node) {
            node->retain();
            node->onEnter();
            m_nodes.push_back(node);
        }
        return node;
    }

    int handlerFor(const char* body)
    {
        std::string chunk = std::string("return function(...) ") + body + " end";
        luaL_loadstring(L, chunk.c_str());
        lua_pcall(L, 0, 1, 0);
        int id = engine::LuaHandlerRegistry::reference(L, -1);
        lua_pop(L, 1);
        return id;
    }

    std::unique_ptr<testsupport::HeadlessGL> m_gl;
    std::unique_ptr<testsupport::TempFolder> m_dir;
    std::string m_sheet;
    std::vector<vuRoriNode*> m_nodes;
};

// A colour transform with multiply terms only (8.8 fixed point, 256 = 1).
animCOLORFORM multiplyForm(int r, int g, int b, int a)
{
    animCOLORFORM form;
    form.hasMult = 1;
    form.multR = r;
    form.multG = g;
    form.multB = b;
    form.multA = a;
    return form;
}

AnimBuilder threeFrameRun()
{
    AnimBuilder b;
    b.handle(200, 100, 10)
        .image(1, "ball.png")
        .label("run")
        .place(1, 1, 1, 50, 20)
        .show()
        .place(0, 1, 1, 60, 20)
        .show()
        .show()
        .label("walk")
        .show();
    return b;
}

TEST_F(VuRoriNodeTest, SectionPlaysOneFramePerTickAndReportsItsEnd)
{
    REQUIRE_GL(*m_gl);
    RecordingListener listener;
    vuRoriNode* node = makeNode(writeAnim("run.vurori", threeFrameRun()), 7, &listener);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getActionFramesCount("run"), 3);
    EXPECT_EQ(node->getActionFramesCount("walk"), 1);
    EXPECT_EQ(node->getActionFramesCount("none"), -1);
    EXPECT_EQ(node->getContentSize(), engine::Size(200, 100));

    EXPECT_FALSE(node->playSection("missing"));
    EXPECT_FALSE(node->isPlaying());
    ASSERT_TRUE(node->playSection("run"));
    EXPECT_EQ(node->getCurFrame(), 1);
    EXPECT_TRUE(node->isPlaying());
    EXPECT_EQ(node->getChildrenCount(), 1u);

    // 10 frames per second: 0.06 s is not enough, 0.12 s in all is.
    node->update(0.06f);
    EXPECT_EQ(node->getCurFrame(), 1);
    node->update(0.06f);
    EXPECT_EQ(node->getCurFrame(), 2);
    // A long tick still advances one frame only.
    node->update(0.5f);
    EXPECT_EQ(node->getCurFrame(), 3);
    EXPECT_TRUE(listener.events.empty());
    node->update(0.5f);
    EXPECT_FALSE(node->isPlaying());
    EXPECT_EQ(listener.events, std::vector<std::string> { "end 7 run" });
    // The last frame stays on screen; nothing advances any more.
    EXPECT_EQ(node->getChildrenCount(), 1u);
    node->update(0.5f);
    EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(VuRoriNodeTest, RhythmPauseAndSceneMembershipGateTheTick)
{
    REQUIRE_GL(*m_gl);
    vuRoriNode* node = makeNode(writeAnim("run.vurori", threeFrameRun()), 1);
    ASSERT_NE(node, nullptr);
    node->setRhythm(2.0f);
    node->playSection("run");
    node->update(0.15f);
    EXPECT_EQ(node->getCurFrame(), 1); // a frame lasts 0.2 s at rhythm 2
    node->update(0.06f);
    EXPECT_EQ(node->getCurFrame(), 2);

    node->pause();
    node->playSection("run"); // the first frame shows even while paused...
    EXPECT_EQ(node->getCurFrame(), 1);
    node->update(1.f);
    EXPECT_EQ(node->getCurFrame(), 1); // ...and stays until resume
    node->resume();
    node->update(1.f);
    EXPECT_EQ(node->getCurFrame(), 2);

    node->onExit();
    node->update(1.f);
    EXPECT_EQ(node->getCurFrame(), 2);
    node->onEnter();
}

TEST_F(VuRoriNodeTest, SectionNamesInByteOrder)
{
    REQUIRE_GL(*m_gl);
    AnimBuilder b;
    b.image(1, "ball.png").label("walk").show().label("Idle").show().label("run").show();
    vuRoriNode* node = makeNode(writeAnim("names.vurori", b), 1);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getActionCount(), 3);
    EXPECT_STREQ(node->getActionName(0), "Idle");
    EXPECT_STREQ(node->getActionName(1), "run");
    EXPECT_STREQ(node->getActionName(2), "walk");
    EXPECT_STREQ(node->getActionName(-1), "");
    EXPECT_STREQ(node->getActionName(3), "");
    EXPECT_TRUE(node->hasSection("Idle"));
    EXPECT_FALSE(node->hasSection("idle"));
    // Without a handle tag the interval is 0: every tick advances a frame.
    node->playSection("walk");
    node->update(0.f);
    EXPECT_FALSE(node->isPlaying());
}

TEST_F(VuRoriNodeTest, UndeclaredImageStallsTheSection)
{
    REQUIRE_GL(*m_gl);
    AnimBuilder b;
    b.handle(200, 100, 60).label("a").place(9, 1, 1, 0, 0).show().show();
    vuRoriNode* node = makeNode(writeAnim("stall.vurori", b), 1);
    ASSERT_NE(node, nullptr);
    node->playSection("a");
    for (int i = 0; i < 5; ++i)
        node->update(1.f);
    EXPECT_TRUE(node->isPlaying());
    EXPECT_EQ(node->getCurFrame(), 0);
    EXPECT_EQ(node->getChildrenCount(), 0u);

    // A change at an empty depth changes nothing and the frame goes on.
    AnimBuilder empty;
    empty.label("b").place(0, 4, 1, 10, 10).show();
    vuRoriNode* other = makeNode(writeAnim("empty.vurori", empty), 2);
    ASSERT_NE(other, nullptr);
    other->playSection("b");
    EXPECT_EQ(other->getCurFrame(), 1);
    EXPECT_EQ(other->getChildrenCount(), 0u);
}

TEST_F(VuRoriNodeTest, ScriptEventsCarryTheirExactArguments)
{
    REQUIRE_GL(*m_gl);
    AnimBuilder b;
    b.handle(200, 100, 60)
        .image(1, "ball.png")
        .image(2, "box.png")
        .label("shoot")
        .place(1, 1, 1, 50, 20)
        .place(2, 2, 2, 30, 40)
        .show()
        .anchor("release")
        .place(0, 2, 2, 80, 40)
        .show();
    std::string anim = writeAnim("shoot.vurori", b);
    run("events = {}");
    vuRoriNode* node = makeNode(anim, 11);
    ASSERT_NE(node, nullptr);
    node->registerScriptTapHandler(handlerFor(
        "local n, id, name = ...; events[#events+1] = table.concat({tolua.type(n), id, name}, ' ')"));
    node->registerScriptAnchor(handlerFor("local n, id, name = ...; events[#events+1] = "
                                          "table.concat({'anchor', tolua.type(n), id, name}, ' ')"));
    node->registerComponent(handlerFor(
        "local t = {'component'}; for i = 2, select('#', ...) do t[#t+1] = tostring((select(i, ...))) end;"
        " events[#events+1] = table.concat(t, ' ')"));
    node->setComponentId("box.png");
    node->playSection("shoot");
    node->setFlipX(true);
    node->update(1.f);
    node->update(1.f);
    EXPECT_EQ(run("return table.concat(events, '\\n')"),
        "component 11 2 30 60 1 1 0 0\n"
        "anchor vuRoriNode 11 release\n"
        "component 11 2 120 60 1 1 -0 -0\n"
        "vuRoriNode 11 shoot");
}

TEST_F(VuRoriNodeTest, RenderedSpriteFollowsMatrixFlipAndNodeMatrix)
{
    REQUIRE_GL(*m_gl);
    AnimBuilder b;
    b.handle(200, 100, 60).image(1, "ball.png").label("a").place(1, 1, 1, 50, 20).show();
    std::string anim = writeAnim("pix.vurori", b);
    struct Case {
        const char* what;
        bool flipX;
        float nodeA;
        int redX; // where the 16x16 red square is centred
        int emptyX;
    };
    const Case cases[] = {
        { "plain", false, 1.f, 50, 150 },
        { "setFlipX", true, 1.f, 150, 50 },
        { "node matrix a=-1", false, -1.f, 150, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vuRoriNode* node = makeNode(anim, 1);
        ASSERT_NE(node, nullptr);
        node->setPosition(engine::Point(100, 50)); // the stage fills the surface
        node->setMatrixValue(c.nodeA, 1, 0, 0);
        node->setFlipX(c.flipX);
        node->playSection("a");
        m_gl->beginFrame();
        node->visit();
        // Stage pixel (50, 20) from the top-left is world (50, 80).
        EXPECT_EQ(m_gl->pixel(c.redX, 80), (Color4B { 255, 0, 0, 255 }));
        EXPECT_EQ(m_gl->pixel(c.emptyX, 80), (Color4B { 0, 0, 0, 255 }));
        EXPECT_EQ(m_gl->countInk(0, 0, 200, 100), 16 * 16);
    }
}

TEST_F(VuRoriNodeTest, ColourTintAndRemoveReachTheScreen)
{
    REQUIRE_GL(*m_gl);
    const animCOLORFORM half = multiplyForm(128, 256, 256, 256);
    AnimBuilder b;
    b.handle(200, 100, 60)
        .image(1, "ball.png")
        .label("a")
        .place(1, 1, 1, 50, 20)
        .placeColor(0, 1, half)
        .show()
        .remove(1)
        .show();
    vuRoriNode* node = makeNode(writeAnim("tint.vurori", b), 1);
    ASSERT_NE(node, nullptr);
    node->setPosition(engine::Point(100, 50));
    node->playSection("a");
    m_gl->beginFrame();
    node->visit();
    Color4B p = m_gl->pixel(50, 80);
    EXPECT_NEAR(p.r, 128, 1);
    EXPECT_EQ(p.g, 0);
    node->update(1.f);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    m_gl->beginFrame();
    node->visit();
    EXPECT_EQ(m_gl->countInk(0, 0, 200, 100), 0);
}

TEST_F(VuRoriNodeTest, ReplaceSpriteSwapsFramesOnlyWhenTheNewFrameExists)
{
    REQUIRE_GL(*m_gl);
    AnimBuilder b;
    b.handle(200, 100, 60)
        .image(1, "ball.png")
        .label("a")
        .place(1, 1, 1, 50, 20)
        .show()
        .place(1, 2, 1, 150, 20)
        .show();
    vuRoriNode* node = makeNode(writeAnim("swap.vurori", b), 1);
    ASSERT_NE(node, nullptr);
    node->setPosition(engine::Point(100, 50));
    node->playSection("a");
    node->replaceSprite("ball.png", "nothing.png");
    auto* shown = dynamic_cast<vuRoriSprite*>(node->getChildByTag(1));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getFrameName(), "ball.png");
    node->replaceSprite("nothing.png", "box.png"); // later placements of "nothing.png" use box
    node->replaceSprite("ball.png", "box.png");
    EXPECT_EQ(shown->getFrameName(), "box.png");
    node->update(1.f);
    m_gl->beginFrame();
    node->visit();
    EXPECT_EQ(m_gl->pixel(50, 80), (Color4B { 0, 255, 0, 255 }));
    EXPECT_EQ(m_gl->pixel(150, 80), (Color4B { 0, 255, 0, 255 }));
}

// Each placement shows what the sprite-frame cache holds under the image's name at that
// moment: another frame put under the name, the name removed (the placement is skipped, the
// old image stays) and the frame put back, on the reuse path and the new-sprite path alike.
TEST_F(VuRoriNodeTest, PlacementsFollowTheSpriteFrameCacheAsItChanges)
{
    REQUIRE_GL(*m_gl);
    AnimBuilder b;
    b.handle(200, 100, 60).image(1, "ball.png").label("a");
    for (int frame = 0; frame < 4; ++frame)
        b.place(1, 1, 1, 50, 20).show();
    const std::string anim = writeAnim("cache.vurori", b);
    engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
    const Color4B red { 255, 0, 0, 255 }, green { 0, 255, 0, 255 };
    for (bool holdSprites : { false, true }) {
        SCOPED_TRACE(holdSprites ? "a new sprite each frame" : "the sprite reused");
        vuRoriNode* node = makeNode(anim, 1);
        ASSERT_NE(node, nullptr);
        node->setPosition(engine::Point(100, 50));
        engine::SpriteFrame* ball = cache.spriteFrameByName("ball.png");
        ASSERT_NE(ball, nullptr);
        ball->retain();
        std::vector<engine::Ref*> held;
        auto step = [&](const std::function<void()>& changeCache) {
            engine::PoolManager::instance().currentPool().clear(); // as between frames
            engine::Node* before = node->getChildByTag(1);
            if (holdSprites && before) {
                before->retain(); // someone else holds it: no reuse
                held.push_back(before);
            }
            changeCache();
            node->update(1.f);
            m_gl->beginFrame();
            node->visit();
            return m_gl->pixel(50, 80);
        };
        node->playSection("a");
        EXPECT_EQ(step([&] { cache.addSpriteFrame(cache.spriteFrameByName("box.png"), "ball.png"); }), green);
        engine::Node* shown = node->getChildByTag(1);
        EXPECT_EQ(step([&] { cache.removeSpriteFrameByName("ball.png"); }), green);
        EXPECT_EQ(node->getChildByTag(1), shown);
        EXPECT_EQ(step([&] { cache.addSpriteFrame(ball, "ball.png"); }), red);
        EXPECT_EQ(node->getCurFrame(), 4);
        if (!holdSprites) {
            EXPECT_EQ(node->getChildByTag(1), shown) << "one sprite all along";
        }
        for (engine::Ref* r : held)
            r->release();
        ball->release();
    }
}

TEST_F(VuRoriNodeTest, CreateFailsCleanlyAndGivesReferencesBack)
{
    REQUIRE_GL(*m_gl);
    std::string anim = writeAnim("ok.vurori", threeFrameRun());
    EXPECT_EQ(vuRoriNode::create(m_dir->file("missing.vurori").c_str(), 1, m_sheet.c_str()), nullptr);
    EXPECT_EQ(vuRoriNode::create(anim.c_str(), 1, ""), nullptr);
    ASSERT_NE(iSuperAnimMap[anim], nullptr);
    EXPECT_EQ(iSuperAnimMap[anim]->getReferenceCount(), 1);
    // A sheet whose file is missing has no metadata: the node fails, the record stays
    // with only the cache's reference.
    std::string noSheet = m_dir->file("nosheet.plist");
    EXPECT_EQ(vuRoriNode::create(anim.c_str(), 1, noSheet.c_str()), nullptr);
    ASSERT_NE(iSuperPszMap[noSheet], nullptr);
    EXPECT_EQ(iSuperPszMap[noSheet]->getReferenceCount(), 1);
    EXPECT_EQ(iSuperAnimMap[anim]->getReferenceCount(), 1);
}

TEST_F(VuRoriNodeTest, CacheCountsAcrossCreateDestroyAndPurge)
{
    REQUIRE_GL(*m_gl);
    std::string anim = writeAnim("cache.vurori", threeFrameRun());
    SuperAnim* first = SuperAnim::create(anim.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SuperAnim::create(anim.c_str()), first);
    EXPECT_EQ(first->getReferenceCount(), 1);

    vuRoriNode* node = vuRoriNode::create(anim.c_str(), 1, m_sheet.c_str());
    ASSERT_NE(node, nullptr);
    node->retain();
    EXPECT_EQ(first->getReferenceCount(), 2);
    EXPECT_EQ(iSuperPszMap[m_sheet]->getReferenceCount(), 2);
    // The pinned first frame survives the engine's purge of unused frames.
    engine::SpriteFrameCache::getInstance().removeUnusedSpriteFrames();
    EXPECT_NE(engine::SpriteFrameCache::getInstance().spriteFrameByName("hero.swf1.png"), nullptr);

    node->release();
    engine::PoolManager::instance().currentPool().clear();
    EXPECT_EQ(first->getReferenceCount(), 1);
    EXPECT_EQ(iSuperPszMap[m_sheet]->getReferenceCount(), 1);
    vuRoriNode::removeAllUnusing();
    ASSERT_EQ(iSuperAnimMap.count(anim), 1u);
    EXPECT_EQ(iSuperAnimMap[anim], nullptr);
    EXPECT_EQ(iSuperPszMap[m_sheet], nullptr);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance().spriteFrameByName("ball.png"), nullptr);
    SuperAnim* again = SuperAnim::create(anim.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getReferenceCount(), 1);
}

TEST_F(VuRoriNodeTest, LoadAndUnloadPairs)
{
    REQUIRE_GL(*m_gl);
    std::string anim = writeAnim("pair.vurori", threeFrameRun());
    ASSERT_TRUE(loadVuRori(anim.c_str(), m_sheet.c_str()));
    EXPECT_EQ(iSuperAnimMap[anim]->getReferenceCount(), 1);
    EXPECT_EQ(iSuperPszMap[m_sheet]->getReferenceCount(), 1);
    // A missing animation leaves the cached sheet as it was.
    EXPECT_FALSE(loadVuRori(m_dir->file("nope.vurori").c_str(), m_sheet.c_str()));
    ASSERT_NE(iSuperPszMap[m_sheet], nullptr);
    EXPECT_EQ(iSuperPszMap[m_sheet]->getReferenceCount(), 1);
    // ...and a sheet that the failed call made is dropped again.
    writeSheet(m_dir->path(), "other", { { "other.swf1.png", { 1, 2, 3, 255 } } });
    std::string other = m_dir->file("other.plist");
    EXPECT_FALSE(loadVuRori(m_dir->file("nope.vurori").c_str(), other.c_str()));
    EXPECT_EQ(iSuperPszMap.count(other), 0u);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance().spriteFrameByName("other.swf1.png"), nullptr);

    unloadVuRori(anim.c_str(), m_sheet.c_str());
    EXPECT_EQ(iSuperAnimMap.count(anim), 0u);
    EXPECT_EQ(iSuperPszMap.count(m_sheet), 0u);
    EXPECT_EQ(engine::SpriteFrameCache::getInstance().spriteFrameByName("ball.png"), nullptr);
}

TEST(VuRoriCache, FirstFrameNames)
{
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = { { "anim/player.plist", "player.swf1.png" }, { "player.plist", "player.swf1.png" },
        { "player.png", "" }, { "/abs/deep/a.b.plist", "a.b.swf1.png" } };
    for (Case c : cases)
        EXPECT_EQ(getfirstframename(c.path), c.expected) << c.path;
}

TEST(VuRoriCache, MissingFirstFrameIsLoggedWhenTheSheetIsDropped)
{
    testsupport::HeadlessGL gl(16, 16);
    REQUIRE_GL(gl);
    testsupport::TempFolder dir;
    writeSheet(dir.path(), "sheet", { { "unrelated.png", { 9, 9, 9, 255 } } });
    testsupport::LogCapture log;
    SuperPsz* sheet = SuperPsz::create(dir.file("sheet.plist").c_str());
    ASSERT_NE(sheet, nullptr);
    sheet->release();
    EXPECT_TRUE(log.contains("ERROR : the frame not find sheet.swf1.png"));
    EXPECT_EQ(engine::SpriteFrameCache::getInstance().spriteFrameByName("unrelated.png"), nullptr);
    EXPECT_EQ(SuperPsz::create(""), nullptr);
}

} // namespace

namespace {

// The script module: creation, calls, argument errors and the module functions.
TEST_F(VuRoriNodeTest, ScriptModuleDrivesTheNode)
{
    REQUIRE_GL(*m_gl);
    std::string anim = writeAnim("lua.vurori", threeFrameRun());
    lua_pushstring(L, anim.c_str());
    lua_setglobal(L, "ANIM");
    lua_pushstring(L, m_sheet.c_str());
    lua_setglobal(L, "SHEET");
    EXPECT_EQ(run("return loadVuRori(ANIM, SHEET)"), "true");
    EXPECT_EQ(run("return loadVuRori('missing.vurori', SHEET)"), "false");
    EXPECT_EQ(run("node = vuRoriNode:create(ANIM, 4, SHEET); return tolua.type(node), node:getId()"),
        "vuRoriNode|4");
    EXPECT_EQ(
        run("return node:playSection('run'), node:getCurFrame(), node:getCurSectionName(), node:isPlaying()"),
        "true|1|run|true");
    EXPECT_EQ(run("return node:getActionCount(), node:getActionName(0), node:getActionName(5), "
                  "node:hasSection('x')"),
        "2|run||false");
    EXPECT_EQ(run("node:setRhythm(1.5); node:setFlipX(true); return node:getRhythm(), node:getFlipX(), "
                  "node:getFlipY()"),
        "1.5|true|false");
    EXPECT_EQ(run("return vuRoriNode:create('missing.vurori', 1, SHEET)"), "nil");
    EXPECT_NE(run("node:registerScriptTapHandler(3)").find("[not function]"), std::string::npos);
    EXPECT_NE(
        run("node:playSection()")
            .find("error in function 'playSection'.\n     argument #2 is '[no object]'; 'string' expected."),
        std::string::npos)
        << run("node:playSection()");
    EXPECT_EQ(run("return vuRoriNode:create(ANIM, 4, SHEET, 1)").find("error: "), 0u);
    EXPECT_EQ(run("vuRoriNode:removeAllUnusing(); unloadVuRori(ANIM, SHEET); return 1"), "1");
}

} // namespace

namespace {

// The largest image id a file can name neither wraps the id count nor sizes a table:
// the component still reports, and memory stays small.
TEST_F(VuRoriNodeTest, LargestImageIdIsAComponentLikeAnyOther)
{
    REQUIRE_GL(*m_gl);
    const int big = 0x7fffffff;
    AnimBuilder b;
    b.handle(200, 100, 60).image(big, "ball.png").label("a").place(big, 1, 1, 10, 10).show();
    RecordingListener listener;
    vuRoriNode* node = makeNode(writeAnim("big.vurori", b), 3, &listener);
    ASSERT_NE(node, nullptr);
    node->setComponentId("ball.png");
    node->playSection("a");
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].rfind("component 3 2147483647 10,90", 0), 0u) << listener.events[0];
}

} // namespace

namespace {

// Drawn on its own (not batched), the sprite shows its anim quad where its matrix and
// flips put it, like its batched twin.
TEST_F(VuRoriNodeTest, StandAloneSpriteDrawsItsAnimQuad)
{
    REQUIRE_GL(*m_gl);
    engine::SpriteFrameCache::getInstance().addSpriteFramesWithFile(m_sheet);
    vuRoriSprite* sprite = vuRoriSprite::createWithFrame("ball.png", { 200, 100 });
    ASSERT_NE(sprite, nullptr);
    sprite->setMatrix(animMATRIX { 1, 1, 0, 0, 50, 20 });
    m_gl->beginFrame();
    sprite->visit();
    EXPECT_EQ(m_gl->pixel(50, 80), (Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(m_gl->countInk(0, 0, 200, 100), 16 * 16);
    sprite->setFlipX(true);
    m_gl->beginFrame();
    sprite->visit();
    EXPECT_EQ(m_gl->pixel(150, 80), (Color4B { 255, 0, 0, 255 }));
    EXPECT_EQ(m_gl->pixel(50, 80), (Color4B { 0, 0, 0, 255 }));
}

// Sibling nodes of one sheet share one draw call, each node's own transform applied to
// its quads; a node of another sheet, a hidden node or the step from negative to other
// z-orders (where the parent draws itself) ends a run. The pixels are those of every node
// drawn on its own.
TEST_F(VuRoriNodeTest, SiblingsOfOneSheetShareADrawCall)
{
    REQUIRE_GL(*m_gl);
    writeSheet(m_dir->path(), "crowd2",
        { { "crowd2.swf1.png", { 255, 255, 255, 255 } }, { "dot.png", { 0, 0, 255, 255 } } });
    const std::string otherSheet = m_dir->file("crowd2.plist");
    AnimBuilder ball, dot;
    ball.handle(40, 40, 60).image(1, "ball.png").label("a").place(1, 1, 1, 20, 20).show();
    dot.handle(40, 40, 60).image(1, "dot.png").label("a").place(1, 1, 1, 20, 20).show();
    const std::string anim = writeAnim("crowd.vurori", ball), otherAnim = writeAnim("crowd2.vurori", dot);

    struct Member {
        float x, rotation, scale;
        bool otherSheet, hidden;
        int z;
    };
    struct Case {
        const char* what;
        std::vector<Member> members;
        unsigned drawCalls;
    };
    const Case cases[] = {
        { "four of one sheet, turned and scaled",
            { { 25, 0, 1, false, false, 0 }, { 70, 30, 1, false, false, 0 },
                { 115, 0, 1.5f, false, false, 0 }, { 165, 90, 0.5f, false, false, 0 } },
            1 },
        { "another sheet in the middle",
            { { 25, 0, 1, false, false, 0 }, { 70, 0, 1, true, false, 0 }, { 115, 0, 1, false, false, 0 } },
            3 },
        { "a hidden node in the middle",
            { { 25, 0, 1, false, false, 0 }, { 70, 0, 1, false, true, 0 }, { 115, 0, 1, false, false, 0 } },
            2 },
        { "negative and other z-orders",
            { { 25, 0, 1, false, false, -1 }, { 70, 0, 1, false, false, -1 }, { 115, 0, 1, false, false, 0 },
                { 165, 0, 1, false, false, 0 } },
            2 },
    };
    // The members under one parent, each followed by an empty node when apart is set (so
    // that no two members follow one another); returns the frame and its draw calls.
    auto draw = [&](const Case& c, bool apart, unsigned* drawCalls) {
        auto* parent = engine::Node::create();
        parent->retain();
        for (const Member& m : c.members) {
            vuRoriNode* node = m.otherSheet ? vuRoriNode::create(otherAnim.c_str(), 1, otherSheet.c_str())
                                            : vuRoriNode::create(anim.c_str(), 1, m_sheet.c_str());
            EXPECT_NE(node, nullptr);
            if (!node)
                continue;
            node->setPosition(engine::Point(m.x, 50));
            node->setRotation(m.rotation);
            node->setScale(m.scale);
            node->setVisible(!m.hidden);
            node->playSection("a");
            parent->addChild(node, m.z);
            if (apart)
                parent->addChild(engine::Node::create(), m.z);
        }
        parent->onEnter();
        m_gl->beginFrame();
        engine::gl::resetDrawCalls();
        parent->visit();
        *drawCalls = engine::gl::getDrawCalls();
        engine::CapturedFrame frame = m_gl->read();
        parent->onExit();
        parent->release();
        return frame;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unsigned together = 0, alone = 0;
        engine::CapturedFrame shared = draw(c, false, &together);
        engine::CapturedFrame apart = draw(c, true, &alone);
        EXPECT_EQ(together, c.drawCalls);
        unsigned visible = 0;
        for (const Member& m : c.members)
            visible += m.hidden ? 0u : 1u;
        EXPECT_EQ(alone, visible);
        EXPECT_EQ(shared.pixels, apart.pixels);
        EXPECT_GT(m_gl->countInk(0, 0, 200, 100), 0);
    }
}

} // namespace

namespace {

// A script handler that removes its node from the scene frees it inside the call, when
// the parent was its only holder: the frame step that called the handler must not write
// to the node afterwards (under the sanitizers a write shows as heap-use-after-free), and
// the rest of the step must not run handlers of a node that is gone.
TEST_F(VuRoriNodeTest, HandlerRemovingItsNodeEndsTheStepSafely)
{
    REQUIRE_GL(*m_gl);
    AnimBuilder b;
    b.handle(200, 100, 60)
        .image(1, "ball.png")
        .label("a")
        .place(1, 1, 1, 50, 20)
        .show()
        .anchor("hit")
        .place(0, 1, 1, 60, 20)
        .show()
        .label("b")
        .show();
    const std::string anim = writeAnim("removal.vurori", b);
    lua_pushstring(L, anim.c_str());
    lua_setglobal(L, "ANIM");
    lua_pushstring(L, m_sheet.c_str());
    lua_setglobal(L, "SHEET");

    struct Case {
        const char* name;
        void (vuRoriNode::*registration)(int);
        bool onPlay; // whether playSection already calls it (else the first ticks do)
    };
    const Case cases[] = {
        { "section end", &vuRoriNode::registerScriptTapHandler, false },
        { "anchor", &vuRoriNode::registerScriptAnchor, false },
        { "component", &vuRoriNode::registerComponent, false },
        { "component on play", &vuRoriNode::registerComponent, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        auto* parent = engine::Node::create();
        parent->retain();
        parent->onEnter();
        engine::LuaObjectRegistry::push(L, parent, parent, "Node");
        lua_setglobal(L, "parent");
        ASSERT_EQ(run("node = vuRoriNode:create(ANIM, 9, SHEET); parent:addChild(node); calls = 0\n"
                      "return tolua.type(node)"),
            "vuRoriNode");
        auto* node = static_cast<vuRoriNode*>(parent->getChildren()->objectAtIndex(0));
        node->setComponentId("ball.png");
        // Only the parent holds the node from here on.
        engine::PoolManager::instance().currentPool().clear();
        ASSERT_EQ(node->getReferenceCount(), 1u);
        const int removing
            = handlerFor("local n = ...; calls = calls + 1; n:removeFromParentAndCleanup(true)");
        if (c.onPlay)
            (node->*c.registration)(removing);
        ASSERT_EQ(run("return node:playSection('a')"), "true");
        if (!c.onPlay) {
            (node->*c.registration)(removing);
            for (int tick = 0; tick < 4 && run("return calls") == "0"; ++tick)
                node->update(1.f);
        }
        EXPECT_EQ(run("return calls"), "1");
        EXPECT_EQ(parent->getChildrenCount(), 0u);
        EXPECT_EQ(run("return (pcall(function() return node:getId() end))"), "false") << "the node is freed";
        EXPECT_FALSE(log.containsSubstring("[LUA ERROR]"));
        parent->onExit();
        parent->release();
    }
}

} // namespace

namespace {

// What a drawn frame leaves for scripts to see: each child in drawing order with its
// tag, z-order, image, anchor point, position and the quad it drew.
std::vector<std::string> describeChildren(vuRoriNode* node)
{
    std::vector<std::string> out;
    for (engine::Ref* child : *node->getChildren()) {
        auto* sprite = dynamic_cast<vuRoriSprite*>(child);
        if (!sprite) {
            out.push_back("not an animated sprite");
            continue;
        }
        const engine::Quad& q = sprite->getAnimQuad();
        std::ostringstream line;
        line << "tag " << sprite->getTag() << " z " << sprite->getZOrder() << " " << sprite->getFrameName()
             << " cid " << sprite->getCid() << " at " << sprite->getPosition().x << ","
             << sprite->getPosition().y << " anchor " << sprite->getAnchorPoint().x << ","
             << sprite->getAnchorPoint().y << " opacity " << int(sprite->getOpacity()) << " flips "
             << sprite->getFlipX() << sprite->getFlipY() << " size " << sprite->getContentSize().width << "x"
             << sprite->getContentSize().height << " quad";
        for (const engine::QuadVertex* v : { &q.bl, &q.br, &q.tl, &q.tr })
            line << " " << v->x << "," << v->y << "," << v->u << "," << v->v << ",#" << int(v->color.r) << "."
                 << int(v->color.g) << "." << int(v->color.b) << "." << int(v->color.a);
        out.push_back(line.str());
    }
    return out;
}

// A new image at an occupied depth may be shown by the sprite already there instead of a
// new one. The node doing so must look, to scripts and on screen, exactly like a node
// whose every sprite is held elsewhere (so each new image gets a new sprite): children in
// the same drawing order (equal z-orders included), tags, z-orders, images, colour
// transforms carried over, pieces added and removed, pixels equal at every frame.
TEST_F(VuRoriNodeTest, NewImagesAtOccupiedDepthsLookLikeNewSprites)
{
    REQUIRE_GL(*m_gl);
    const animCOLORFORM half = multiplyForm(128, 128, 256, 256);
    AnimBuilder b;
    b.handle(200, 100, 60)
        .image(1, "ball.png")
        .image(2, "box.png")
        .image(3, "hero.swf1.png")
        .label("a")
        // Three overlapping pieces, two of one z-order.
        .place(1, 1, 1, 50, 20)
        .place(2, 2, 1, 58, 24)
        .place(3, 3, 0, 66, 28)
        .show()
        // Depth 1 again at the same z-order: it now draws over depth 2.
        .place(1, 1, 1, 54, 20)
        .show()
        // Another image and z-order at depth 3, one piece fewer.
        .place(2, 3, 2, 60, 22)
        .remove(2)
        .show()
        // One piece more; a colour transform that later images at depth 1 carry.
        .place(2, 2, -1, 56, 26)
        .placeColor(0, 1, half)
        .show()
        .place(3, 1, 1, 52, 22)
        .show()
        .place(1, 1, 3, 52, 22)
        .place(3, 3, 3, 62, 22)
        .show()
        .remove(1)
        .place(1, 3, 0, 64, 24)
        .show();
    const std::string anim = writeAnim("reuse.vurori", b);

    struct Case {
        const char* what;
        bool flipX, flipY;
        engine::Color3B tint;
        bool faded; // opacity and blending given to the sprites shown, not to later ones
    };
    const Case cases[] = {
        { "plain", false, false, { 255, 255, 255 }, false },
        { "mirrored, tinted and faded", true, true, { 200, 255, 100 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vuRoriNode* reusing = makeNode(anim, 1);
        vuRoriNode* fresh = makeNode(anim, 2);
        ASSERT_NE(reusing, nullptr);
        ASSERT_NE(fresh, nullptr);
        for (vuRoriNode* node : { reusing, fresh }) {
            node->setPosition(engine::Point(100, 50));
            node->setFlipX(c.flipX);
            node->setFlipY(c.flipY);
            node->setColor(c.tint);
            node->playSection("a");
            if (c.faded) {
                node->setOpacity(128);
                node->setBlendFunc({ GL_ONE, GL_ONE });
            }
        }
        std::vector<engine::Ref*> held; // keeps fresh's sprites from being taken over
        int kept = 0;
        for (int frame = 1; frame <= 7; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            ASSERT_EQ(reusing->getCurFrame(), frame);
            m_gl->beginFrame();
            reusing->visit();
            engine::CapturedFrame mine = m_gl->read();
            m_gl->beginFrame();
            fresh->visit();
            EXPECT_EQ(mine.pixels, m_gl->read().pixels);
            EXPECT_GT(m_gl->countInk(0, 0, 200, 100), 0);
            // After drawing: the quads are those the batch drew.
            EXPECT_EQ(describeChildren(reusing), describeChildren(fresh));

            // Only the parent holds the reusing node's sprites from here on.
            engine::PoolManager::instance().currentPool().clear();
            for (engine::Ref* r : held)
                r->release();
            held.clear();
            for (engine::Ref* child : *fresh->getChildren()) {
                child->retain();
                held.push_back(child);
            }
            engine::Node* before = reusing->getChildByTag(1);
            reusing->update(1.f);
            fresh->update(1.f);
            kept += before && reusing->getChildByTag(1) == before ? 1 : 0;
        }
        for (engine::Ref* r : held)
            r->release();
        EXPECT_GE(kept, 3) << "depth 1 takes its new images without a new sprite";
    }
}

// A handler that removes the node while a frame is being built, right before a new image
// at an occupied depth: the rest of the step works on a node only the step still holds.
struct RemovingListener final : vuRoriNodeListenter {
    void onSectionEnded(vuRoriNode*, int, const std::string&) override { }
    void onAnchor(vuRoriNode* node, int, const std::string&) override
    {
        node->removeFromParentAndCleanup(true);
    }
    void onComponent(vuRoriNode*, int, int, const engine::Point&, const animMATRIX&) override { }
};

TEST_F(VuRoriNodeTest, NodeRemovedBeforeANewImageAtAnOccupiedDepth)
{
    REQUIRE_GL(*m_gl);
    AnimBuilder b;
    b.handle(200, 100, 60)
        .image(1, "ball.png")
        .image(2, "box.png")
        .label("a")
        .place(1, 1, 1, 50, 20)
        .show()
        .anchor("gone")
        .place(2, 1, 1, 60, 20)
        .show();
    RemovingListener listener;
    auto* parent = engine::Node::create();
    parent->retain();
    parent->onEnter();
    vuRoriNode* node = vuRoriNode::create(writeAnim("gone.vurori", b).c_str(), 1, m_sheet.c_str(), &listener);
    ASSERT_NE(node, nullptr);
    parent->addChild(node);
    node->playSection("a");
    engine::PoolManager::instance().currentPool().clear();
    ASSERT_EQ(node->getReferenceCount(), 1u);
    node->update(1.f); // frees the node when the step ends
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->onExit();
    parent->release();
}

} // namespace
