#pragma once

// Hand-written pieces of the engine's script bindings, named in the package files with
// tolua_outside: the parts where a script function must be kept as a handler and
// released again, or where the native signature cannot be bound as it stands.

#include <string>

namespace engine {

class Array;
class CallFunc;
class CallFuncN;
class Layer;
class NotificationCenter;
class ProgressTimer;
class Ref;
class Scheduler;
class ScriptEngine;
class Sequence;
class Spawn;

// handler(phase, x, y) for the layer's touches, one at a time: phase is "began",
// "moved", "ended" or "cancelled", x and y are world points. A touch is claimed when
// "began" returns true (or 1), and only claimed touches report the later phases. The
// handler takes part while the layer is in the running scene; a new registration
// replaces (and releases) the previous one; the handler is released with the layer.
void layerRegisterScriptTouchHandler(Layer* layer, int handler, int priority, bool swallows);
void layerUnregisterScriptTouchHandler(Layer* layer);

// A call-back action calling handler() (or handler(node) for the node form); the
// handler is released with the action.
CallFunc* callFuncWithScriptHandler(int handler);
CallFuncN* callFuncNWithScriptHandler(int handler);

// The actions of the array, in order.
Sequence* sequenceWithArray(Array* actions);
Spawn* spawnWithArray(Array* actions);

// The progress timer's type as its number (0 radial, 1 bar); other numbers are ignored.
void progressTimerSetType(ProgressTimer* timer, int type);
int progressTimerGetType(ProgressTimer* timer);

// handler(dt) every interval seconds (0: every frame). Returns the entry id; unscheduling
// releases the handler.
unsigned schedulerScheduleScriptFunc(Scheduler* scheduler, int handler, float interval, bool paused);
void schedulerUnscheduleScriptEntry(Scheduler* scheduler, unsigned entryId);

// handler(name, object) whenever name is posted; one handler per (target, name), a new
// one replaces (and releases) the previous one.
void notificationRegisterScriptObserver(
    NotificationCenter* center, Ref* target, int handler, const std::string& name);
void notificationUnregisterScriptObserver(NotificationCenter* center, Ref* target, const std::string& name);

// Routes the engine's script-call hooks (scheduler entries, notification observers) to
// the current Lua engine. Called when a Lua engine is created; idempotent.
void installScriptCallHooks();

// Undoes what scripts of owner registered here (scheduler entries, observers, layer
// touch handlers) without releasing their handlers: owner's state is going away, and
// the ids would name nothing in the next one. Called when a Lua engine is destroyed.
void dropScriptRegistrations(ScriptEngine* owner);

} // namespace engine
