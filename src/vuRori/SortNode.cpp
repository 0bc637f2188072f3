#include "vuRori/SortNode.h"

#include "vuRori/SortDepth.h"
#include "vuRori/vuRoriNode.h"
#include "vuRori/zcMoveTo.h"

#include "engine/base/Log.h"
#include "engine/base/Selectors.h"
#include "engine/script/lua/LuaObjectRegistry.h"

#include <cmath>

using namespace engine;

namespace {

// The move tick interval as the single-precision value 1/60.
constexpr float kTickInterval = 0.016666668f;
// Shortest move time (2^-23 s): a move of duration 0, or under move rhythm 0, ends on its
// first tick instead of dividing by zero.
constexpr float kShortestMove = 1.1920929e-07f;
// A new trail copy each time the path offset has gone this far from the last one.
constexpr float kTrailSpacing = 10.f;

const Color3B kWhite { 255, 255, 255 };

[[maybe_unused]] const bool s_named = [] {
    LuaObjectRegistry::nameType<SortNode>("SortNode");
    LuaObjectRegistry::nameType<vuRoriNode>("vuRoriNode");
    return true;
}();

} // namespace

SortNode* SortNode::create(const char* animationFile, int id, const char* sheetFile)
{
    auto* actor = new SortNode();
    if (!actor->initWithAnimation(animationFile, id, sheetFile)) {
        delete actor;
        return nullptr;
    }
    actor->autorelease();
    return actor;
}

bool SortNode::init()
{
    if (!Layer::init())
        return false;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Point(0.5f, 0.5f));
    return true;
}

bool SortNode::initWithAnimation(const char* animationFile, int id, const char* sheetFile)
{
    if (!init())
        return false;
    vuRoriNode* animation = vuRoriNode::create(animationFile, id, sheetFile);
    if (!animation)
        return false;
    adoptAnimation(animation, animationFile, sheetFile);
    addChild(animation);
    return true;
}

void SortNode::adoptAnimation(vuRoriNode* animation, const char* animationFile, const char* sheetFile)
{
    m_animation = animation;
    m_animationFile = animationFile ? animationFile : "";
    m_sheetFile = sheetFile ? sheetFile : "";
    animation->setAnchorPoint(Point(0.f, 0.f));
    animation->setPosition(Point(0.f, 0.f));
    setContentSize(animation->getContentSize());
}

SortNode::~SortNode()
{
    stopMove();
}

// --- forwarding to the animation ------------------------------------------------------

bool SortNode::playSection(const std::string& name)
{
    if (!m_animation)
        return false;
    RetainGuard alive(this); // a section-end handler may remove the actor
    // Over a snapshot: a handler reached from a copy's first frame may change the trail.
    std::vector<vuRoriNode*> copies;
    copies.reserve(m_trail.size());
    for (const TrailCopy& copy : m_trail) {
        copy.node->retain();
        copies.push_back(copy.node);
    }
    for (vuRoriNode* copy : copies) {
        copy->playSection(name.c_str());
        copy->release();
    }
    return m_animation && m_animation->playSection(name.c_str());
}

bool SortNode::isAnimationPaused() const
{
    return m_animation ? m_animation->isPause() : m_paused;
}

void SortNode::pause()
{
    m_paused = true;
    if (m_animation)
        m_animation->pause();
    if (m_moving)
        unschedule(schedule_selector(SortNode::update));
}

void SortNode::resume()
{
    m_paused = false;
    if (m_animation)
        m_animation->resume();
    if (m_moving)
        schedule(schedule_selector(SortNode::update), kTickInterval);
}

bool SortNode::isPause() const
{
    return isAnimationPaused();
}

bool SortNode::isPlaying() const
{
    return m_animation && m_animation->isPlaying();
}

int SortNode::getCurFrame() const
{
    return m_animation ? m_animation->getCurFrame() : 0;
}

const char* SortNode::getCurSectionName() const
{
    return m_animation ? m_animation->getCurSectionName() : "";
}

bool SortNode::hasSection(const std::string& name) const
{
    return m_animation && m_animation->hasSection(name.c_str());
}

void SortNode::setRhythm(float rhythm)
{
    if (m_animation)
        m_animation->setRhythm(rhythm);
    m_moveRhythm = rhythm >= 0.f ? rhythm : 0.f;
}

float SortNode::getRhythm() const
{
    return m_animation ? m_animation->getRhythm() : m_moveRhythm;
}

int SortNode::getId() const
{
    return m_animation ? m_animation->getId() : 0;
}

bool SortNode::getFlipX() const
{
    return m_animation && m_animation->getFlipX();
}

bool SortNode::getFlipY() const
{
    return m_animation && m_animation->getFlipY();
}

int SortNode::getActionCount() const
{
    return m_animation ? m_animation->getActionCount() : 0;
}

const char* SortNode::getActionName(int index) const
{
    return m_animation ? m_animation->getActionName(index) : "";
}

void SortNode::setMatrixValue(float a, float d, float b, float c)
{
    if (m_animation)
        m_animation->setMatrixValue(a, d, b, c);
}

void SortNode::setFlipX(bool flip)
{
    if (m_animation)
        m_animation->setFlipX(flip);
}

void SortNode::setFlipY(bool flip)
{
    if (m_animation)
        m_animation->setFlipY(flip);
}

void SortNode::setColor(const Color3B& color)
{
    if (m_animation)
        m_animation->setColor(color);
}

const Color3B& SortNode::getColor() const
{
    return m_animation ? m_animation->getColor() : kWhite;
}

void SortNode::registerScriptTapHandler(int handler)
{
    if (m_animation)
        m_animation->registerScriptTapHandler(handler);
    else
        ScriptHandler(handler).reset(); // nothing keeps it: give the id back at once
}

void SortNode::unregisterScriptTapHandler()
{
    if (m_animation)
        m_animation->unregisterScriptTapHandler();
}

void SortNode::registerScriptAnchor(int handler)
{
    if (m_animation)
        m_animation->registerScriptAnchor(handler);
    else
        ScriptHandler(handler).reset();
}

void SortNode::unregisterScriptAnchor()
{
    if (m_animation)
        m_animation->unregisterScriptAnchor();
}

void SortNode::registerComponent(int handler)
{
    if (m_animation)
        m_animation->registerComponent(handler);
    else
        ScriptHandler(handler).reset();
}

void SortNode::unregisterComponent()
{
    if (m_animation)
        m_animation->unregisterComponent();
}

void SortNode::setComponentPos()
{
    if (m_animation) {
        RetainGuard alive(this); // the component handler may remove the actor
        m_animation->setComponentPos();
    }
}

void SortNode::setComponentId(const char* frameName)
{
    if (m_animation)
        m_animation->setComponentId(frameName);
}

void SortNode::resetComponentId(const char* frameName)
{
    if (m_animation)
        m_animation->resetComponentId(frameName);
}

// --- position and rotation ------------------------------------------------------------

void SortNode::setPosition(const Point& position)
{
    // A handler that moves the actor itself gets no second event from inside the first,
    // which would recurse without end.
    if (m_positionHandler && !m_inPositionEvent) {
        applySortDepth(this, position.y);
        RetainGuard alive(this);
        m_inPositionEvent = true;
        m_positionHandler.call(scriptObject(this, "SortNode"), position.x, position.y);
        m_inPositionEvent = false;
    }
    Layer::setPosition(position);
}

void SortNode::setRotation(float degrees)
{
    if (m_animation)
        m_animation->setRotation(degrees);
    for (const TrailCopy& copy : m_trail)
        copy.node->setRotation(degrees);
}

// --- moves ----------------------------------------------------------------------------

int SortNode::getQueuedMoveCount() const
{
    int count = 0;
    for (const zcMoveTo* move = m_head; move; move = move->m_next)
        ++count;
    return count;
}

void SortNode::moveTo(zcMoveTo* move)
{
    if (!move)
        return;
    if (move->m_queued) {
        // Linking it twice would make the queue a loop and release it twice.
        log("SortNode: moveTo refused, the move is already queued");
        return;
    }
    move->retain();
    move->m_queued = true;
    move->m_next = nullptr;
    // Nothing left of an earlier line move (stopMove forgot its trail): this one is a plain
    // move, not one more leg of the line.
    if (!m_head && m_trail.empty())
        m_lineMode = false;
    if (!m_head) {
        m_head = m_tail = move;
        beginMove(move);
    } else {
        m_tail->m_next = move;
        m_tail = move;
    }
    if (!m_moving)
        startTick();
}

void SortNode::moveLineTo(zcMoveTo* move, int lineType, float lineLife)
{
    if (!move || move->m_queued) {
        moveTo(move); // refused there, with its log line
        return;
    }
    moveTo(move);
    m_lineMode = true;
    m_lineType = lineType;
    m_lineLife = lineLife;
}

void SortNode::beginMove(zcMoveTo* move)
{
    m_begun = move;
    m_start = getPosition();
    m_offset = move->getDestination() - m_start;
    m_arcHeight = move->m_arcHeight;
    m_elapsed = 0.f;
}

void SortNode::startTick()
{
    if (!isAnimationPaused())
        schedule(schedule_selector(SortNode::update), kTickInterval);
    m_moving = true;
}

void SortNode::stopTick()
{
    unschedule(schedule_selector(SortNode::update));
    m_moving = false;
}

void SortNode::stopMove()
{
    if (m_moving)
        stopTick();
    zcMoveTo* move = m_head;
    m_head = m_tail = m_begun = nullptr;
    while (move) {
        zcMoveTo* next = move->m_next;
        move->m_next = nullptr;
        move->m_queued = false;
        move->release();
        move = next;
    }
    forgetTrail();
}

void SortNode::cleanup()
{
    Layer::cleanup();
    m_moving = false;
}

void SortNode::forgetTrail()
{
    std::vector<TrailCopy> trail;
    trail.swap(m_trail);
    for (const TrailCopy& copy : trail)
        copy.node->release();
}

void SortNode::update(float dt)
{
    RetainGuard alive(this); // handlers below may remove the actor
    m_elapsed += dt;
    if (m_lineMode) {
        ageTrail(dt);
        if (!m_head && m_trail.empty()) {
            stopTick();
            m_lineMode = false;
            return;
        }
    }
    zcMoveTo* move = m_head;
    if (!move)
        return;
    RetainGuard keep(move);
    if (m_begun != move)
        beginMove(move);

    float total = move->m_duration * m_moveRhythm;
    if (!(total >= kShortestMove)) // also NaN from a script's duration
        total = kShortestMove;
    float t = m_elapsed / total;
    if (!(t > 0.f))
        t = 0.f;
    else if (!(t < 1.f))
        t = 1.f;

    if (move->m_targetNode)
        m_offset = move->m_targetNode->getPosition() - m_start;
    const float x = t * m_offset.x;
    const float y = 4.f * m_arcHeight * t * (1.f - t) + t * m_offset.y;

    if (!m_lineMode) {
        setPosition(Point(m_start.x + x, m_start.y + y));
    } else if (std::hypot(x - m_lastTrailOffset.x, y - m_lastTrailOffset.y) > kTrailSpacing) {
        m_lastTrailOffset = Point(x, y);
        makeTrailCopy(x, y, t, move->m_duration);
    }
    // A handler reached above stopped the moves or queued others in their place.
    if (m_head != move || m_begun != move)
        return;
    if (t >= 1.f)
        finishHeadMove();
}

void SortNode::finishHeadMove()
{
    // Unlinked before its event, so that a handler stopping the moves or removing the
    // actor cannot free it twice; the queue's reference passes to this function.
    zcMoveTo* done = m_head;
    m_head = done->m_next;
    if (!m_head)
        m_tail = nullptr;
    done->m_next = nullptr;
    done->m_queued = false;
    m_begun = nullptr;

    done->sendFinished(this);

    // The next move starts from wherever the handler left the actor; one the handler
    // queued into the empty queue has begun already.
    if (m_head) {
        if (m_begun != m_head)
            beginMove(m_head);
    } else if (m_moving && !m_lineMode) {
        stopTick();
    }
    done->release();
}

void SortNode::ageTrail(float dt)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_trail.size(); ++i) {
        TrailCopy copy = m_trail[i];
        copy.life -= dt;
        if (copy.life <= 0.f) {
            removeChild(copy.node, true);
            copy.node->release();
        } else {
            m_trail[kept++] = copy;
        }
    }
    m_trail.resize(kept);
}

void SortNode::makeTrailCopy(float x, float y, float t, float duration)
{
    if (!m_animation)
        return;
    // SortNode's animation is made without a native listener, so its copies have none.
    vuRoriNode* copy = vuRoriNode::create(m_animationFile.c_str(), 0, m_sheetFile.c_str());
    if (!copy)
        return;
    RetainGuard keep(copy);
    copy->shareSectionEndHandlerOf(m_animation);
    copy->setRhythm(m_animation->getRhythm());
    copy->setRotation(m_animation->getRotation());
    copy->setAnchorPoint(Point(0.5f, 0.5f));
    copy->setPosition(Point(x, y));
    zcMoveTo* move = m_head;
    // May reach the shared section-end handler (a section without frames).
    copy->playSection(m_animation->getCurSectionName());
    addChild(copy);
    if (m_head != move || !m_lineMode)
        return; // the handler stopped the moves: the copy stays as a forgotten one

    float extra = m_lineLife;
    if (m_lineType == 1)
        extra = (1.f - t) * m_lineLife;
    else if (m_lineType == 2)
        extra = t * m_lineLife;
    copy->retain();
    m_trail.push_back({ copy, ((1.f - t) * duration + extra) * m_moveRhythm });
}
