/*
 * Turns scene-file timelines into tracks of float keys and plays one sequence of them at a time.
 * start poses the nodes or records their present values for a tween, update advances the clock and
 * writes sampled values, and complete reports the end and starts the chained sequence. m_current
 * is the running sequence's index, or -1 when idle, and the other steps test it. Sequences have to
 * be set before timelines are added, because a timeline is checked against the sequence list.
 */
#include "engine/ccb/AnimationManager.h"

#include "engine/base/Log.h"
#include "engine/ccb/SceneUnits.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scheduler/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

using scenefile::Easing;
using scenefile::ValueType;

// Both the name and the value type must match a row, so "scale" stored as a plain float is
// refused. On failure out is left unset.
bool propertyFor(const std::string& name, ValueType type, AnimationManager::Property& out)
{
    struct Row {
        const char* name;
        ValueType type;
        AnimationManager::Property property;
    };
    static const Row kRows[] = {
        { "position", ValueType::Position, AnimationManager::Property::Position },
        { "scale", ValueType::ScaleXY, AnimationManager::Property::Scale },
        { "rotation", ValueType::Float, AnimationManager::Property::Rotation },
        { "opacity", ValueType::Byte, AnimationManager::Property::Opacity },
        { "color", ValueType::Color3, AnimationManager::Property::Color },
        { "visible", ValueType::Bool, AnimationManager::Property::Visible },
    };
    for (const Row& row : kRows)
        if (name == row.name && type == row.type) {
            out = row.property;
            return true;
        }
    return false;
}

float ease(Easing easing, float rate, float p)
{
    switch (easing) {
    case Easing::Instant:
        // Zero progress holds the earlier key's value until the next key is reached.
        return 0.f;
    case Easing::Linear:
        return p;
    case Easing::EaseIn:
        return std::pow(p, rate);
    case Easing::EaseOut:
        return std::pow(p, 1.f / rate);
    case Easing::EaseInOut:
        // Two mirrored halves that meet at 0.5. With rate 2, p = 0.25 doubles to 0.5 and gives
        // 0.125, and p = 0.75 doubles to 1.5 and gives 0.875.
        p *= 2.f;
        if (p < 1.f)
            return 0.5f * std::pow(p, rate);
        return 1.f - 0.5f * std::pow(2.f - p, rate);
    }
    return p;
}

std::uint8_t toByte(float v)
{
    // Rounded and clamped before the cast, so 127.6 becomes 128 and 300 becomes 255 instead of
    // wrapping.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

AnimationManager* AnimationManager::create()
{
    auto* manager = new AnimationManager();
    manager->autorelease();
    return manager;
}

AnimationManager::~AnimationManager()
{
    // Unscheduled first, so the scheduler is not left with an update for a destroyed manager.
    setScheduled(false);
    for (Track& track : m_tracks)
        track.node->release();
}

void AnimationManager::setSequences(std::vector<scenefile::Sequence> sequences)
{
    // m_current indexes the old list, so playback has to end before the list is replaced.
    stop();
    m_sequences = std::move(sequences);
}

bool AnimationManager::addTimeline(Node* node, const scenefile::Timeline& timeline, const Size& parentSize)
{
    Property property;
    // A null node, an unknown sequence index or an empty key list is refused too. sample reads
    // keys.front(), so a stored track must have at least one key.
    if (!node || timeline.sequence >= m_sequences.size() || timeline.keyframes.empty()
        || !propertyFor(timeline.property, timeline.type, property)) {
        log("scene file: cannot animate property \"%s\"", timeline.property.c_str());
        return false;
    }
    Track track { node, static_cast<int>(timeline.sequence), property, {}, {} };
    track.keys.reserve(timeline.keyframes.size());
    for (const auto& k : timeline.keyframes) {
        // The empty braces zero all four components, so those a property does not use blend from 0
        // to 0.
        Key key { k.time, k.easing, k.rate, {} };
        const auto& v = k.value;
        switch (property) {
        case Property::Position: {
            // Resolved once, against the parent size given now. A later change of the parent's
            // size does not reach the stored keys.
            const Point p = scenefile::resolvePosition(v, parentSize);
            key.v[0] = p.x;
            key.v[1] = p.y;
            break;
        }
        case Property::Scale:
            key.v[0] = v.x;
            key.v[1] = v.y;
            break;
        case Property::Rotation:
            key.v[0] = v.x;
            break;
        case Property::Opacity:
        case Property::Visible:
            key.v[0] = static_cast<float>(v.integer);
            break;
        case Property::Color:
            key.v[0] = v.r;
            key.v[1] = v.g;
            key.v[2] = v.b;
            break;
        }
        // Visibility has no in-between values, so it switches at the key's time whatever easing
        // the file gives.
        if (property == Property::Visible)
            key.easing = Easing::Instant;
        track.keys.push_back(key);
    }
    // Retained after the last early return, so a refused timeline leaves no reference behind. The
    // destructor releases once per track, which fits a node that has several tracks.
    node->retain();
    m_tracks.push_back(std::move(track));
    return true;
}

bool AnimationManager::runAnimationsForSequenceNamed(const std::string& name)
{
    return runAnimationsForSequenceNamedTweenDuration(name, 0.f);
}

bool AnimationManager::runAnimationsForSequenceNamedTweenDuration(
    const std::string& name, float tweenDuration)
{
    // The first sequence with the name wins if several share it.
    for (std::size_t i = 0; i < m_sequences.size(); ++i)
        if (m_sequences[i].name == name)
            return runAnimationsForSequenceId(static_cast<int>(i), tweenDuration);
    log("scene file: no sequence named \"%s\"", name.c_str());
    return false;
}

bool AnimationManager::runAnimationsForSequenceId(int index, float tweenDuration)
{
    if (index < 0 || index >= static_cast<int>(m_sequences.size()))
        return false;
    start(index, tweenDuration);
    return true;
}

void AnimationManager::stop()
{
    // The nodes stay as they were last posed, and m_elapsed keeps its value until the next start.
    m_current = -1;
    setScheduled(false);
}

std::string AnimationManager::getRunningSequenceName() const
{
    return m_current >= 0 ? m_sequences[static_cast<std::size_t>(m_current)].name : std::string();
}

void AnimationManager::start(int index, float tweenDuration)
{
    m_current = index;
    m_elapsed = 0.f;
    // A negative, infinite or NaN duration counts as no tween.
    m_tween = std::isfinite(tweenDuration) ? std::max(0.f, tweenDuration) : 0.f;
    m_tweenElapsed = 0.f;
    float v[4];
    for (Track& track : m_tracks) {
        if (track.sequence != index)
            continue;
        if (m_tween > 0.f) {
            // The starting values are captured once. Reading the node again in each update would
            // blend from values the tween itself had written.
            read(track, track.from);
        } else {
            // Without a tween the first pose is applied at once, not at the next update.
            sample(track, 0.f, v);
            apply(track, v);
        }
    }
    setScheduled(true);
}

void AnimationManager::update(float dt)
{
    // The negated test rejects NaN as well as negative steps. A step of 0 passes and applies the
    // current pose again.
    if (m_current < 0 || !(dt >= 0.f))
        return;
    // A completion handler may drop the last reference to this manager.
    RetainGuard alive(this);
    float v[4];
    float target[4];
    if (m_tween > 0.f) {
        m_tweenElapsed += dt;
        const float p = std::min(1.f, m_tweenElapsed / m_tween);
        for (Track& track : m_tracks) {
            if (track.sequence != m_current)
                continue;
            // The tween aims at the sequence's values at time 0, so the sequence takes over
            // without a jump.
            sample(track, 0.f, target);
            for (int i = 0; i < 4; ++i)
                v[i] = track.from[i] + (target[i] - track.from[i]) * p;
            apply(track, v);
        }
        if (p < 1.f)
            return;
        // The time past the tween's end goes to the sequence. A 0.5 second tween updated in steps
        // of 0.2 reaches p = 0.4, 0.8 and 1, and about 0.1 seconds carry over.
        dt = m_tweenElapsed - m_tween;
        m_tween = 0.f;
    }
    m_elapsed += dt;
    const auto& seq = m_sequences[static_cast<std::size_t>(m_current)];
    // Capped at the duration so the last pose is exactly the one at the sequence's end. m_elapsed
    // keeps the excess for complete.
    const float t = std::min(m_elapsed, seq.duration);
    for (Track& track : m_tracks) {
        if (track.sequence != m_current)
            continue;
        sample(track, t, v);
        apply(track, v);
    }
    if (m_elapsed >= seq.duration)
        complete();
}

void AnimationManager::complete()
{
    const auto& seq = m_sequences[static_cast<std::size_t>(m_current)];
    // Copied out with next and overshoot before the handlers run, since a handler may replace
    // m_sequences and leave seq dangling.
    const std::string name = seq.name;
    const int next = seq.next;
    const float overshoot = m_elapsed - seq.duration;
    // Cleared before the handlers so that they see an idle manager, and so that a value of 0 or
    // more afterwards means one of them started something.
    m_current = -1;
    if (m_delegate)
        m_delegate->completedAnimationSequenceNamed(name.c_str());
    m_scriptHandler.call(name);
    // A handler that started a sequence of its own wins over the chained one.
    if (m_current < 0 && next >= 0) {
        // start resets m_elapsed to 0, so the overshoot has to be stored after it. A 1 second
        // sequence ending at 1.05 hands on 0.05.
        start(next, 0.f);
        // Carried into the next frame's sample, so a chain keeps the file's timing;
        // never completes again within this frame, so a loop of empty sequences cannot spin.
        m_elapsed = overshoot;
    }
    if (m_current < 0)
        setScheduled(false);
}

// Finds the last key at or before time (a) and the next later one (b), then blends by a's easing.
// The search relies on keys in ascending time. Before the first key and after the last there is no
// b, so the nearest key's value holds. Linear keys of 0 at 0 s and 100 at 2 s give 25 at 0.5 s.
void AnimationManager::sample(const Track& track, float time, float* out) const
{
    const auto& keys = track.keys;
    const Key* a = &keys.front();
    const Key* b = nullptr;
    if (time > a->time) {
        for (std::size_t i = 1; i < keys.size(); ++i) {
            if (keys[i].time > time) {
                b = &keys[i];
                break;
            }
            a = &keys[i];
        }
    }
    if (!b) {
        std::copy(a->v, a->v + 4, out);
        return;
    }
    const float span = b->time - a->time;
    const float p = span > 0.f ? ease(a->easing, a->rate, (time - a->time) / span) : 1.f;
    for (int i = 0; i < 4; ++i)
        out[i] = a->v[i] + (b->v[i] - a->v[i]) * p;
}

void AnimationManager::read(const Track& track, float* out) const
{
    Node* n = track.node;
    // Unused components are zeroed to match the zeros in the keys, since the tween blends all
    // four.
    std::fill(out, out + 4, 0.f);
    switch (track.property) {
    case Property::Position:
        out[0] = n->getPosition().x;
        out[1] = n->getPosition().y;
        break;
    case Property::Scale:
        out[0] = n->getScaleX();
        out[1] = n->getScaleY();
        break;
    case Property::Rotation:
        out[0] = n->getRotation();
        break;
    case Property::Opacity:
        out[0] = n->getOpacity();
        break;
    case Property::Color:
        out[0] = n->getColor().r;
        out[1] = n->getColor().g;
        out[2] = n->getColor().b;
        break;
    case Property::Visible:
        out[0] = n->isVisible() ? 1.f : 0.f;
        break;
    }
}

void AnimationManager::apply(Track& track, const float* v) const
{
    Node* n = track.node;
    switch (track.property) {
    case Property::Position:
        n->setPosition(Point(v[0], v[1]));
        break;
    case Property::Scale:
        n->setScaleX(v[0]);
        n->setScaleY(v[1]);
        break;
    case Property::Rotation:
        n->setRotation(v[0]);
        break;
    case Property::Opacity:
        n->setOpacity(toByte(v[0]));
        break;
    case Property::Color:
        n->setColor(Color3B { toByte(v[0]), toByte(v[1]), toByte(v[2]) });
        break;
    case Property::Visible:
        // A tween does interpolate visibility, so a node going from hidden to shown appears
        // halfway through it.
        n->setVisible(v[0] >= 0.5f);
        break;
    }
}

void AnimationManager::setScheduled(bool scheduled)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (!scheduler)
        return;
    // Asked of the scheduler rather than remembered: a director reset drops every update.
    if (scheduled && !scheduler->hasUpdate(this))
        scheduler->scheduleUpdateForTarget(this, 0, false);
    else if (!scheduled && m_scheduled)
        scheduler->unscheduleUpdateForTarget(this);
    m_scheduled = scheduled;
}

} // namespace engine
