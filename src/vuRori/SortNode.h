#pragma once

#include "engine/scene/Layer.h"
#include "engine/script/ScriptHandler.h"

#include <string>
#include <vector>

class vuRoriNode;
class zcMoveTo;

// An actor of a pseudo-3D scene: a layer holding one vuRoriNode (its animation, a child at
// the layer's lower-left corner), forwarding the playback calls to it. While a position
// handler is registered its z-order follows its height (lower on screen is drawn in front).
// It walks queued moves, straight or arched, one after the other; in line mode the actor
// stays put and leaves a trail of short-lived copies of its animation along the path.
//
// The queue retains its moves; trail copies are children of the actor and retained by the
// trail while it ages them. A handler called from here (position, move finished) may stop
// the moves or remove the actor: the actor keeps itself alive across every call and checks
// its queue again afterwards. Main thread only.
class SortNode : public engine::Layer {
public:
    static SortNode* create(const char* animationFile, int id, const char* sheetFile);

    SortNode() = default;
    ~SortNode() override;
    // The layer part alone, positioned by its centre; no animation yet.
    bool init() override;
    bool initWithAnimation(const char* animationFile, int id, const char* sheetFile);

    // Every trail copy plays the section, then the animation; the animation's result.
    bool playSection(const std::string& name);
    // Forwarded; pausing also freezes the moves until resume.
    void pause();
    void resume();
    bool isPause() const;
    bool isPlaying() const;
    int getCurFrame() const;
    const char* getCurSectionName() const;
    bool hasSection(const std::string& name) const;
    // The animation's rhythm as given; moves take r as their duration multiplier, 0 for a
    // negative (or NaN) r.
    void setRhythm(float rhythm);
    float getRhythm() const;
    int getId() const;
    bool getFlipX() const;
    bool getFlipY() const;
    int getActionCount() const;
    const char* getActionName(int index) const;

    void setMatrixValue(float a, float d, float b, float c);
    void setFlipX(bool flip);
    void setFlipY(bool flip);
    void setColor(const engine::Color3B& color) override;
    const engine::Color3B& getColor() const override;

    virtual void registerScriptTapHandler(int handler);
    virtual void unregisterScriptTapHandler();
    void registerScriptAnchor(int handler);
    void unregisterScriptAnchor();
    void registerComponent(int handler);
    void unregisterComponent();
    virtual void setComponentPos();
    void setComponentId(const char* frameName);
    void resetComponentId(const char* frameName);
    // The script names of unregisterComponent and resetComponentId, spelled as the game's
    // scripts know them; bound under these names so that their error texts name them too.
    void unrighsterComponent() { unregisterComponent(); }
    void resetComonentId(const char* frameName) { resetComponentId(frameName); }

    // Replaces (and releases) the position handler.
    void registerPosChange(int handler) { m_positionHandler.set(handler); }
    void unregisterPosChange() { m_positionHandler.reset(); }

    // With a position handler: the depth rule, then the event (actor, x, y); then the
    // position.
    using engine::Layer::setPosition;
    void setPosition(const engine::Point& position) override;
    // Rotates the animation and every trail copy; the actor itself stays at 0.
    void setRotation(float degrees) override;

    // Queues move (retained). A move already in a queue is refused.
    void moveTo(zcMoveTo* move);
    void moveLineTo(zcMoveTo* move, int lineType, float lineLife);
    // Drops every queued move and forgets the trail (its copies stay on screen).
    void stopMove();

    // The move tick, every 1/60 s while moving.
    void update(float dt) override;
    // Removal with cleanup unschedules the move tick: the actor is idle afterwards, its
    // queue kept, so that the next moveTo starts the tick again.
    void cleanup() override;

    vuRoriNode* getAnimation() const { return m_animation; }
    bool isMoving() const { return m_moving; }
    bool isLineMode() const { return m_lineMode; }
    float getMoveRhythm() const { return m_moveRhythm; }
    int getQueuedMoveCount() const;
    int getTrailCount() const { return static_cast<int>(m_trail.size()); }

protected:
    // Takes animation (already a child or about to become one) as the played animation;
    // the file names are kept for trail copies.
    void adoptAnimation(vuRoriNode* animation, const char* animationFile, const char* sheetFile);

private:
    struct TrailCopy {
        vuRoriNode* node; // retained
        float life; // seconds left
    };

    void beginMove(zcMoveTo* move);
    void startTick();
    void stopTick();
    void finishHeadMove();
    void ageTrail(float dt);
    void makeTrailCopy(float x, float y, float t, float duration);
    void forgetTrail();
    bool isAnimationPaused() const;

    vuRoriNode* m_animation = nullptr;
    zcMoveTo* m_head = nullptr;
    zcMoveTo* m_tail = nullptr;
    // The queued move whose start and offset are in place (the head once it has begun).
    zcMoveTo* m_begun = nullptr;
    engine::Point m_start;
    engine::Point m_offset;
    float m_arcHeight = 0.f;
    float m_elapsed = 0.f;
    bool m_moving = false;
    float m_moveRhythm = 1.0f;
    // Pause state when there is no animation to hold it (the image form of a subclass).
    bool m_paused = false;
    bool m_inPositionEvent = false;
    engine::ScriptHandler m_positionHandler;
    std::string m_animationFile;
    std::string m_sheetFile;
    // In order of creation, so that aging and removal are the same on every run.
    std::vector<TrailCopy> m_trail;
    engine::Point m_lastTrailOffset;
    bool m_lineMode = false;
    int m_lineType = 0;
    float m_lineLife = 0.f;
};
