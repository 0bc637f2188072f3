#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Selectors.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Named notifications delivered synchronously on the posting thread, observers in the
// order they registered. An observer may give a sender filter: it then receives posts
// made with that object, and posts made with no object. Observers are not retained; a
// destroyed observer is forgotten. Observers may add and remove observers (themselves
// included) while a post runs: removed ones get no further calls, added ones first hear
// the next post.
class NotificationCenter : public Ref, public RefWatcher {
public:
    static NotificationCenter* getInstance();
    // Drops the singleton and every observer (tests).
    static void purge();

    NotificationCenter() = default;
    ~NotificationCenter() override;

    // The same (target, name) pair is registered only once.
    void addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender);
    void removeObserver(Ref* target, const std::string& name);
    // Returns how many registrations were removed.
    int removeAllObservers(Ref* target);

    // Script observers: the hook is called with (handler, name, object). One handler per
    // (target, name).
    void registerScriptObserver(Ref* target, int handler, const std::string& name);
    void unregisterScriptObserver(Ref* target, const std::string& name);
    int getObserverHandlerByName(const std::string& name) const;
    using ScriptCallHook = std::function<void(int handler, const std::string& name, Ref* object)>;
    // Returns the hook it replaces, so that a caller can put it back.
    static ScriptCallHook setScriptCallHook(ScriptCallHook hook);

    void postNotification(const std::string& name) { postNotification(name, nullptr); }
    void postNotification(const std::string& name, Ref* object);

    unsigned getObserverCount() const;

    void refDestroyed(Ref* object) override;

private:
    struct Observer {
        Ref* target;
        SEL_CallFuncO selector;
        int handler;
        std::string name;
        Ref* sender;
        bool alive = true;
        bool senderGone = false;
    };
    std::vector<std::shared_ptr<Observer>> m_observers;
};

} // namespace engine
