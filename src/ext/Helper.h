#pragma once

#include "engine/base/Ref.h"

struct _Message;

// Carries the download worker's events to the main thread. Messages go into one
// process-wide, mutex-guarded queue from any thread; the Helper's per-frame update takes
// one message per frame and calls the download client's script handler with it.
//
// Made by the download client, which keeps it paused while there is nothing to do; it
// pauses itself again when it delivers a success, so events queued behind a success wait
// for the next downloadRes. Main thread, except sendMessage.
class Helper : public engine::Ref {
public:
    // Creates the empty queue and schedules the per-frame update (priority 0, running).
    Helper();
    // Unschedules and frees the messages still queued.
    ~Helper() override;

    // Any thread. Appends at the back; the queue owns the message.
    void sendMessage(_Message* message);

    // Delivers the front message, if any.
    void update(float dt) override;

    // Messages waiting.
    static unsigned pendingMessages();

private:
    // The front message, unlinked (the caller owns it), or null.
    static _Message* takeMessage();
    void deliver(_Message& message);
};
