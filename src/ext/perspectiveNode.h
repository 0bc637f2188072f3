#pragma once

#include "vuRori/SortNode.h"

#include "engine/math/Geometry.h"
#include "engine/script/ScriptHandler.h"

// The vanishing point shared by every perspective node and carousel, (0, 0) at start.
// Setting it affects each of them at its next position or scale change. Main thread only.
extern engine::Point iVanishingPoint;

void setVanishingPoint(const engine::Point& point);
engine::Point getVanishingPoint();
// How much a thing standing at height y shrinks towards the vanishing point:
// (V.y - y) / V.y, 1 on the line y = 0 and 0 on the vanishing point's line. While V.y is 0
// (the starting value) there is no perspective: 1.
float perspectiveFactor(float y);
// p pulled horizontally towards the vanishing point by its height's factor.
engine::Point moduVanishPoint(const engine::Point& point);
// The inverse for the same height; p itself where the factor is 0 (nothing to undo).
engine::Point reverseModuVanishPoint(const engine::Point& point);

// A depth-sorted actor showing one image or one vuRori animation, whose scale follows its
// height: applied scale = perspectiveFactor(y) x base scale, updated on every position
// change (each frame of a move action too), after which the move handler hears the applied
// scale and the content. The content is a child of the node; in the animation form it is
// also the actor's animation, in the image form the actor has none and the playback calls
// do nothing. Main thread only.
class perspectiveNode : public SortNode {
public:
    static perspectiveNode* create(const char* imageFile);
    static perspectiveNode* create(const char* animationFile, int id, const char* sheetFile);
    static perspectiveNode* createWithSpriteFrameName(const char* frameName);

    // The base scale, the scale on the line y = 0.
    void setScale(float scale) override;
    float getScale() const override { return m_baseScale; }
    // The scale drawn with now.
    float getAppliedScale() const { return engine::Layer::getScale(); }

    using SortNode::setPosition;
    void setPosition(const engine::Point& position) override;

    // Replaces (and releases) the move handler.
    void registorOnMove(int handler) { m_moveHandler.set(handler); }
    void unregistorOnMove() { m_moveHandler.reset(); }

    engine::Node* getContent() const { return m_content; }

private:
    enum class Form { Image, Animation, Frame };
    static perspectiveNode* make(Form form, const char* name, int id, const char* sheetFile);
    bool initWithContent(Form form, const char* name, int id, const char* sheetFile);
    void applyScale();

    float m_baseScale = 1.0f;
    engine::Node* m_content = nullptr; // a child
    engine::ScriptHandler m_moveHandler;
};
