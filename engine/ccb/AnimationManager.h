#pragma once

#include "engine/base/Ref.h"
#include "engine/ccb/SceneFile.h"
#include "engine/math/Geometry.h"
#include "engine/script/ScriptHandler.h"

#include <string>
#include <vector>

namespace engine {

class Node;

class AnimationManagerDelegate {
public:
    virtual ~AnimationManagerDelegate() = default;
    virtual void completedAnimationSequenceNamed(const char* name) = 0;
};

// Plays a scene file's timelines: named sequences, each a set of keyframe tracks on the
// file's nodes. One sequence runs at a time; when it ends the delegate and the script
// completion handler hear its name, then the chained sequence (if any) starts, with the
// time left over from the frame. Driven by the scheduler's per-frame update while a
// sequence runs; update(dt) may also be called directly.
//
// Retains the nodes it animates (they never retain it, so there is no cycle); whoever
// keeps the manager keeps those nodes alive with it. Main thread only.
class AnimationManager : public Ref {
public:
    // The properties a timeline can animate.
    enum class Property { Position, Scale, Rotation, Opacity, Color, Visible };

    static AnimationManager* create();
    ~AnimationManager() override;

    void setSequences(std::vector<scenefile::Sequence> sequences);
    const std::vector<scenefile::Sequence>& getSequences() const { return m_sequences; }
    // False (with a log line) for a property name or value type that cannot be animated.
    bool addTimeline(Node* node, const scenefile::Timeline& timeline, const Size& parentSize);
    std::size_t getTrackCount() const { return m_tracks.size(); }

    // False when no sequence has that name.
    bool runAnimationsForSequenceNamed(const std::string& name);
    // Tweens from the nodes' present values to the sequence's first values over
    // tweenDuration seconds, then plays the sequence.
    bool runAnimationsForSequenceNamedTweenDuration(const std::string& name, float tweenDuration);
    bool runAnimationsForSequenceId(int index, float tweenDuration = 0.f);
    void stop();

    // "" when nothing runs.
    std::string getRunningSequenceName() const;
    bool isRunning() const { return m_current >= 0; }
    float getElapsed() const { return m_elapsed; }

    // Unretained; set it back to null before the delegate goes.
    void setDelegate(AnimationManagerDelegate* delegate) { m_delegate = delegate; }
    AnimationManagerDelegate* getDelegate() const { return m_delegate; }
    // Called with the completed sequence's name.
    void registerScriptHandler(int handler) { m_scriptHandler.set(handler); }
    void unregisterScriptHandler() { m_scriptHandler.reset(); }
    bool hasScriptHandler() const { return static_cast<bool>(m_scriptHandler); }

    void update(float dt) override;

private:
    struct Key {
        float time;
        scenefile::Easing easing;
        float rate;
        float v[4]; // position x, y; scale x, y; rotation; opacity; r, g, b; visible
    };
    struct Track {
        Node* node; // retained
        int sequence;
        Property property;
        std::vector<Key> keys;
        float from[4]; // the node's values when a tween began
    };

    void start(int index, float tweenDuration);
    void apply(Track& track, const float* v) const;
    void sample(const Track& track, float time, float* out) const;
    void read(const Track& track, float* out) const;
    void complete();
    void setScheduled(bool scheduled);

    std::vector<scenefile::Sequence> m_sequences;
    std::vector<Track> m_tracks;
    int m_current = -1;
    float m_elapsed = 0.f;
    float m_tween = 0.f; // seconds of tween before the sequence time starts
    float m_tweenElapsed = 0.f;
    bool m_scheduled = false;
    AnimationManagerDelegate* m_delegate = nullptr;
    ScriptHandler m_scriptHandler;
};

} // namespace engine
