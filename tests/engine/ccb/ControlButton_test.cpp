/*
 * Sends synthetic touches through the director's touch dispatcher and checks which control events
 * a button reports to its target. The fixture puts one button into the running scene and registers
 * a target that records event codes in order. take() returns that record and empties it, so a
 * check sees only the events since the last one.
 */
#include "engine/ccb/ControlButton.h"
#include "engine/director/DirectorFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

class Target : public Ref {
public:
    void onEvent(Ref*, unsigned event) { events.push_back(event); }
    std::vector<unsigned> events;
};

class ControlButtonTest : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        // Must come first: it creates the scene that the button is added to below.
        DirectorFixture::SetUp();
        m_button = ControlButton::create();
        m_button->setPreferredSize(Size(80, 40));
        m_button->setPosition(Point(100, 100)); // spans (60..140, 80..120)
        ControlHandler handler;
        // The cast erases the class of the handler, so the object registered with it must really
        // be a Target.
        handler.selector = static_cast<SEL_ControlHandler>(&Target::onEvent);
        m_button->addTargetWithAction(&m_target, handler,
            kControlEventTouchDown | kControlEventTouchUpInside | kControlEventTouchUpOutside
                | kControlEventTouchCancel);
        m_scene->addChild(m_button);
    }
    std::vector<unsigned> take()
    {
        auto e = m_target.events;
        m_target.events.clear();
        return e;
    }

    // Destroyed with the fixture, after TearDown has reset the director, so it outlasts the
    // button's time in the scene.
    Target m_target;
    ControlButton* m_button = nullptr;
};

TEST_F(ControlButtonTest, TouchesInsideOutsideAndCancelled)
{
    touches()->touchBeganAt(1, { 100, 100 });
    EXPECT_TRUE(m_button->isHighlighted());
    // x = 200 is beyond the right edge at 140: the highlight goes, yet the touch stays tracked,
    // since its end still reports TouchUpOutside.
    touches()->touchMovedAt(1, { 200, 100 });
    EXPECT_FALSE(m_button->isHighlighted());
    touches()->touchEndedAt(1, { 200, 100 });
    EXPECT_EQ(take(), (std::vector<unsigned> { kControlEventTouchDown, kControlEventTouchUpOutside }));

    // Start and end lie one point inside opposite corners; moving within the button still counts
    // as a release inside.
    touches()->touchBeganAt(1, { 61, 81 });
    touches()->touchEndedAt(1, { 139, 119 });
    EXPECT_EQ(take(), (std::vector<unsigned> { kControlEventTouchDown, kControlEventTouchUpInside }));

    touches()->touchBeganAt(1, { 100, 100 });
    touches()->touchCancelledAt(1, { 100, 100 });
    EXPECT_EQ(take(), (std::vector<unsigned> { kControlEventTouchDown, kControlEventTouchCancel }));
    EXPECT_FALSE(m_button->isHighlighted());

    touches()->touchBeganAt(1, { 59, 100 }); // just outside
    touches()->touchEndedAt(1, { 59, 100 });
    EXPECT_TRUE(take().empty());
}

// A touch the button stops hearing (disabled, hidden, or taken out of the scene
// mid-touch) leaves no tracking behind: the next touch works.
TEST_F(ControlButtonTest, StateIsClearedWhenTheTouchIsLost)
{
    struct Case {
        const char* what;
        // Takes the touch away and then restores the button, so that the next touch can be
        // expected to work.
        void (*lose)(ControlButton*, Scene*);
    };
    const Case cases[] = {
        { "disabled",
            [](ControlButton* b, Scene*) {
                b->setEnabled(false);
                b->setEnabled(true);
            } },
        { "hidden",
            [](ControlButton* b, Scene*) {
                b->setVisible(false);
                b->setVisible(true);
            } },
        { "left the scene",
            [](ControlButton* b, Scene* s) {
                // Leaving the scene drops the parent's reference; this one guarantees the button
                // lives until it is added again.
                b->retain();
                b->removeFromParent();
                s->addChild(b);
                b->release();
            } },
    };
    for (const Case& c : cases) {
        touches()->touchBeganAt(1, { 100, 100 });
        c.lose(m_button, m_scene);
        EXPECT_FALSE(m_button->isHighlighted()) << c.what;
        touches()->touchEndedAt(1, { 100, 100 });
        // Drops whatever the lost touch reported; only the next touch, under another id, is
        // checked for its events.
        take();
        touches()->touchBeganAt(2, { 100, 100 });
        touches()->touchEndedAt(2, { 100, 100 });
        EXPECT_EQ(take(), (std::vector<unsigned> { kControlEventTouchDown, kControlEventTouchUpInside }))
            << c.what;
    }
    m_button->setEnabled(false);
    touches()->touchBeganAt(3, { 100, 100 });
    touches()->touchEndedAt(3, { 100, 100 });
    EXPECT_TRUE(take().empty());
}

// A handler that removes the button from the scene: the button finishes its dispatch.
TEST_F(ControlButtonTest, AHandlerMayRemoveTheButton)
{
    struct Remover : Ref {
        void onEvent(Ref* sender, unsigned) { static_cast<Node*>(sender)->removeFromParent(); }
    } remover;
    // Removes the fixture's recorder so that only the Remover hears the release.
    m_button->removeAllTargets();
    ControlHandler handler;
    handler.selector = static_cast<SEL_ControlHandler>(&Remover::onEvent);
    m_button->addTargetWithAction(&remover, handler, kControlEventTouchUpInside);
    touches()->touchBeganAt(1, { 100, 100 });
    touches()->touchEndedAt(1, { 100, 100 });
    EXPECT_EQ(m_scene->getChildrenCount(), 0u);
    // Clears the pool while remover, a local that the button has as its target, still exists.
    drain();
}

} // namespace
