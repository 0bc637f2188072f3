#pragma once

#include "engine/base/Array.h"
#include "engine/base/Ref.h"
#include "engine/base/ScriptType.h"
#include "engine/base/Selectors.h"
#include "engine/math/Geometry.h"

namespace engine {

class Action;
class ActionManager;
class GLProgram;
class GridBase;
class Scheduler;
class Touch;

// A scene node: geometry in its parent's space, a z-ordered list of retained children,
// scheduled callbacks and actions. Main thread only.
//
// Children are kept sorted by z-order at all times (equal z-orders in order of arrival,
// later ones after), so walking getChildren() as it stands is the drawing order.
// A node's callbacks and actions run whether or not it is in the running scene; they
// stop when it is cleaned up (removal with cleanup) or paused.
class Node : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    Node();
    ~Node() override;

    static Node* create();
    virtual bool init() { return true; }

    // --- geometry -------------------------------------------------------------------
    // Every position change, including each step of a move action, goes through the
    // point form of setPosition.
    virtual void setPosition(const Point& position);
    void setPosition(float x, float y) { setPosition(Point(x, y)); }
    const Point& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { setPosition(Point(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Point(m_position.x, y)); }

    // Normalised (0..1 per axis) point of the content rectangle; rotation and scale
    // pivot about it.
    virtual void setAnchorPoint(const Point& anchor);
    const Point& getAnchorPoint() const { return m_anchorPoint; }
    // anchor × content size.
    const Point& getAnchorPointInPoints() const { return m_anchorPointInPoints; }
    // On: the position names where the node's own (0, 0) corner lies.
    // Off (the default): the position names where the anchor point lies.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchorPointForPosition; }

    virtual void setContentSize(const Size& size);
    virtual const Size& getContentSize() const { return m_contentSize; }

    // Uniform scale sets both axes; getScale returns scale x (the two usually agree).
    virtual void setScale(float scale);
    virtual float getScale() const { return m_scaleX; }
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return m_scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return m_scaleY; }

    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    virtual float getRotation() const { return m_rotation; }

    virtual void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }

    // --- colour: nothing on plain nodes; colour-carrying nodes override ---------------
    virtual void setColor(const Color3B& color) { (void)color; }
    virtual const Color3B& getColor() const;
    virtual const Color3B& getDisplayedColor() const { return getColor(); }
    virtual void setOpacity(std::uint8_t opacity) { (void)opacity; }
    virtual std::uint8_t getOpacity() const { return 255; }
    virtual std::uint8_t getDisplayedOpacity() const { return getOpacity(); }
    virtual void setOpacityModifyRGB(bool value) { (void)value; }
    virtual bool isOpacityModifyRGB() const { return false; }
    virtual bool isCascadeColorEnabled() const { return false; }
    virtual bool isCascadeOpacityEnabled() const { return false; }
    // Called by a cascading parent with its displayed colour or opacity.
    virtual void updateDisplayedColor(const Color3B& parentColor) { (void)parentColor; }
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity) { (void)parentOpacity; }

    // --- identity ---------------------------------------------------------------------
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    // Not owned: the code that attaches it frees it.
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }
    // Retained while attached.
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return m_userObject; }
    // Which script engine was current when this node was constructed.
    ScriptType getScriptType() const { return m_scriptType; }

    // --- z-order and children -----------------------------------------------------------
    // Changes the z-order and, with a parent, the place in the parent's list.
    virtual void setZOrder(int zOrder);
    int getZOrder() const { return m_zOrder; }
    // Order of arrival among siblings of equal z-order.
    unsigned getOrderOfArrival() const { return m_orderOfArrival; }

    // Retains the child; a child added to a running parent enters the scene. Adding a
    // null child or one that already has a parent does nothing.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    virtual void addChild(Node* child, int zOrder, int tag);
    // A new z-order moves the child after its new equals; the same z-order keeps it put.
    virtual void reorderChild(Node* child, int zOrder);
    // The list is always sorted, so this only re-establishes the order after a
    // subclass changed z-orders by hand.
    virtual void sortAllChildren();

    // With cleanup the child's (and its subtree's) actions and callbacks stop.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }

    // First child with the tag, in list order; null when none.
    Node* getChildByTag(int tag) const;
    // Never null; the children in list (drawing) order.
    Array* getChildren() const { return m_children; }
    unsigned getChildrenCount() const { return m_children->count(); }
    Node* getParent() const { return m_parent; }
    // For subclasses that reparent by hand; does not touch either child list.
    void setParent(Node* parent) { m_parent = parent; }

    // --- scene membership and drawing ------------------------------------------------
    // onEnter marks the node running, then enters its children; onExit marks it not
    // running, then exits its children.
    virtual void onEnter();
    virtual void onExit();
    virtual void onEnterTransitionDidFinish() { }
    virtual void onExitTransitionDidStart() { }
    bool isRunning() const { return m_running; }
    // Stops this node's and its subtree's actions and scheduled callbacks.
    virtual void cleanup();

    // Invisible: nothing, children included. Otherwise push the model-view matrix,
    // transform(), visit children with negative z, draw(), visit the rest, pop.
    virtual void visit();
    // The node's own drawing with the current model-view matrix; nothing on Node.
    virtual void draw() { }
    // Multiplies the model-view matrix by the node-to-parent transform.
    virtual void transform();
    // Multiplies in every ancestor's transform, outermost first (for grid steps).
    void transformAncestors();
    // Always null: grids are never activated.
    GridBase* getGrid() const { return nullptr; }
    // The program a drawing node draws with; retained. Unused by the node itself.
    virtual void setShaderProgram(GLProgram* program);
    virtual GLProgram* getShaderProgram() const { return m_shaderProgram; }

    // --- transforms and space conversion ---------------------------------------------
    virtual AffineTransform nodeToParentTransform() const;
    AffineTransform parentToNodeTransform() const { return nodeToParentTransform().inverse(); }
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }

    Point convertToNodeSpace(const Point& worldPoint) const;
    Point convertToWorldSpace(const Point& nodePoint) const;
    // Relative to the anchor point (in points) instead of the (0, 0) corner.
    Point convertToNodeSpaceAR(const Point& worldPoint) const;
    Point convertToWorldSpaceAR(const Point& nodePoint) const;
    Point convertTouchToNodeSpace(const Touch* touch) const;
    Point convertTouchToNodeSpaceAR(const Touch* touch) const;

    // The content rectangle through the node-to-parent transform, axis-aligned.
    Rect boundingBox() const;

    // --- scheduled callbacks -------------------------------------------------------------
    // Interval 0 = every frame. Scheduling an already scheduled selector changes its
    // interval; it never runs twice in one frame.
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    bool isScheduled(SEL_SCHEDULE selector) const;
    // update(dt) every frame; lower priorities run first.
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // Every selector and the update.
    void unscheduleAllSelectors();
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // --- actions -------------------------------------------------------------------------
    // Several actions may run at once. Returns the action.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    unsigned getNumberOfRunningActions() const;

    Scheduler* getScheduler() const;
    ActionManager* getActionManager() const;

protected:
    void setTransformDirty() { m_transformDirty = true; }
    // Inserts into the list at its sorted place (after equal z-orders).
    void insertChild(Node* child, int zOrder);

    Point m_position;
    Point m_anchorPoint;
    Point m_anchorPointInPoints;
    Size m_contentSize;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    float m_rotation = 0.f;
    bool m_visible = true;
    bool m_ignoreAnchorPointForPosition = false;
    bool m_running = false;
    int m_tag = kInvalidTag;
    int m_zOrder = 0;
    unsigned m_orderOfArrival = 0;
    Node* m_parent = nullptr;
    Array* m_children;
    void* m_userData = nullptr;
    Ref* m_userObject = nullptr;
    GLProgram* m_shaderProgram = nullptr;
    ScriptType m_scriptType;

private:
    void updateAnchorPointInPoints();

    mutable AffineTransform m_transform;
    mutable bool m_transformDirty = true;
};

} // namespace engine
