/*
 * Registers observers with the shared NotificationCenter, posts notifications and compares what
 * each observer received. Native observers are called through a selector and record the object
 * they are given; script observers are reached through a replaceable hook with their handler
 * number. The tests cover sender filters, changes to the observer list during a post, and
 * observers destroyed while registered. The centre is purged around each test because its
 * registrations are shared.
 */
#include "engine/platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::NotificationCenter;
using engine::Ref;

// Records each object it hears, null included, and then runs onHear. This lets a test change the
// centre's observer list in the middle of a post.
struct Observer : Ref {
    std::vector<Ref*> received;
    std::function<void()> onHear;
    void hear(Ref* object)
    {
        received.push_back(object);
        if (onHear)
            onHear();
    }
};

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override { NotificationCenter::purge(); }
    void TearDown() override { NotificationCenter::purge(); }
    // Fetched anew on each use, so no pointer is kept across a purge.
    NotificationCenter* centre() { return NotificationCenter::getInstance(); }
};

TEST_F(NotificationTest, SenderFilterLetsItsSenderAndObjectlessPostsThrough)
{
    Observer any, filtered;
    Ref sender, stranger;
    centre()->addObserver(&any, callfuncO_selector(Observer::hear), "gameRestart", nullptr);
    centre()->addObserver(&filtered, callfuncO_selector(Observer::hear), "gameRestart", &sender);
    // Repeats the first registration exactly. If it counted twice, "any" would hear each post
    // twice.
    centre()->addObserver(&any, callfuncO_selector(Observer::hear), "gameRestart", nullptr); // once only
    centre()->postNotification("gameRestart", &stranger);
    centre()->postNotification("gameRestart", &sender);
    centre()->postNotification("gameRestart");
    centre()->postNotification("other", &sender);
    // Without a sender filter all three "gameRestart" posts arrive, in posting order; "other" does
    // not.
    EXPECT_EQ(any.received, (std::vector<Ref*> { &stranger, &sender, nullptr }));
    // The stranger's post is held back, but one without an object passes the filter.
    EXPECT_EQ(filtered.received, (std::vector<Ref*> { &sender, nullptr }));
}

TEST_F(NotificationTest, ObserversMayRemoveThemselvesAndOthersWhilePosting)
{
    Observer first, second, third;
    // Runs inside the first post and changes the list in three ways: it removes the running
    // observer, one whose turn is still to come, and adds a new one.
    first.onHear = [&] {
        centre()->removeObserver(&first, "n");
        centre()->removeAllObservers(&second);
        centre()->addObserver(&third, callfuncO_selector(Observer::hear), "n", nullptr);
    };
    centre()->addObserver(&first, callfuncO_selector(Observer::hear), "n", nullptr);
    centre()->addObserver(&second, callfuncO_selector(Observer::hear), "n", nullptr);
    centre()->postNotification("n");
    EXPECT_EQ(first.received.size(), 1u);
    // second was registered when the post began, so the centre has to notice the removal before
    // calling it.
    EXPECT_EQ(second.received.size(), 0u);
    EXPECT_EQ(third.received.size(), 0u); // added during the post: hears the next one
    centre()->postNotification("n");
    // first no longer listens, so its onHear doesn't run again and third is not added a second
    // time.
    EXPECT_EQ(first.received.size(), 1u);
    EXPECT_EQ(third.received.size(), 1u);
}

TEST_F(NotificationTest, DestroyedObserversAreForgottenAndScriptObserversUseTheHook)
{
    auto* doomed = new Observer();
    centre()->addObserver(doomed, callfuncO_selector(Observer::hear), "n", nullptr);
    // Deleted without being removed first. Its registration has to go with it, or the next post
    // would call a freed object.
    delete doomed;
    EXPECT_EQ(centre()->getObserverCount(), 0u);
    centre()->postNotification("n");

    std::vector<std::pair<int, std::string>> calls;
    // The hook the script glue installed goes back afterwards: later tests rely on it.
    auto installed = NotificationCenter::setScriptCallHook(
        [&](int handler, const std::string& name, Ref*) { calls.emplace_back(handler, name); });
    Ref owner;
    centre()->registerScriptObserver(&owner, 42, "event_come_to_foreground");
    EXPECT_EQ(centre()->getObserverHandlerByName("event_come_to_foreground"), 42);
    centre()->postNotification("event_come_to_foreground", nullptr);
    // Done between the two posts, so only the first one reaches the hook.
    centre()->unregisterScriptObserver(&owner, "event_come_to_foreground");
    centre()->postNotification("event_come_to_foreground", nullptr);
    // Put back before the assertion below, which could end the test early and leave a hook that
    // refers to the local calls vector.
    NotificationCenter::setScriptCallHook(std::move(installed));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 42);
}

} // namespace
