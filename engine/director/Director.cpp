/*
 * Advances the game one frame per mainLoop call and keeps the stack of scenes. Scene changes are
 * requested at any point but go through m_nextScene, which applyNextScene consumes at the start of
 * a later frame; only the first scene bypasses it. The stack, m_runningScene and m_nextScene each
 * hold their own reference, so a scene present in two of them has been retained twice. end() uses
 * m_inFrame to decide whether scenes can be torn down at once or must wait until the frame's
 * callbacks have returned. The two hook stores are static, so they outlive reset().
 */
#include "engine/director/Director.h"

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/math/MatrixStack.h"
#include "engine/renderer/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/touch/TouchDispatcher.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

namespace {
// Every frame the GL driver (Mesa's software rasteriser most of all: its binned triangles
// for 10,000 sprites take about 5 MB) allocates a few megabytes and frees them again.
// glibc gives the freed top of the heap back to the kernel as soon as it exceeds 128 KB,
// so the next frame faults every one of those pages in anew: a third of a busy frame's
// main-thread time. Keeping up to this much free heap bounds what a process holds beyond
// its peak while the pages stay mapped from one frame to the next.
constexpr int kHeapTrimThreshold = 32 * 1024 * 1024;

// The setting applies to the whole process, and giving it explicitly also turns off glibc's own
// dynamic adjustment of its malloc thresholds. With other C libraries this does nothing.
void keepFrameMemoryMapped()
{
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
#endif
}

// A function-local static is built on first use, so a hook can be installed from another file's
// static initialiser whatever the initialisation order.
std::function<void()>& glDefaultsHook()
{
    static std::function<void()> s_hook;
    return s_hook;
}

std::vector<std::function<void()>>& purgeHooks()
{
    static std::vector<std::function<void()>> s_hooks;
    return s_hooks;
}
}

Director* Director::getInstance()
{
    // Never destroyed: nodes destroyed during static destruction still reach it.
    static Director* s_director = new Director();
    return s_director;
}

Director::Director()
{
    keepFrameMemoryMapped();
    createServices();
}

Director::~Director()
{
    destroyServices();
}

// Also called by reset(), after destroyServices() has cleared the pointers; calling it with live
// services would leak them.
void Director::createServices()
{
    m_scheduler = new Scheduler();
    m_actionManager = new ActionManager();
    m_touchDispatcher = new TouchDispatcher();
    // Actions step before every other per-frame callback.
    m_scheduler->scheduleUpdateForTarget(m_actionManager, Scheduler::kPrioritySystem, false);
}

void Director::destroyServices()
{
    // Nodes released meanwhile still ask the director for these; clear the pointers
    // only after each is gone.
    if (m_touchDispatcher) {
        m_touchDispatcher->removeAllDelegates();
        m_touchDispatcher->release();
        m_touchDispatcher = nullptr;
    }
    if (m_actionManager) {
        m_actionManager->removeAllActions();
    }
    if (m_scheduler) {
        // The scheduler has the action manager as an update target, so its entries go before the
        // manager is released below.
        m_scheduler->unscheduleAll();
        m_scheduler->release();
        m_scheduler = nullptr;
    }
    if (m_actionManager) {
        m_actionManager->release();
        m_actionManager = nullptr;
    }
}

void Director::setOpenGLView(GLView* view)
{
    m_glView = view;
}

// --- frame loop ----------------------------------------------------------------------

void Director::calculateDeltaTime()
{
    auto now = std::chrono::steady_clock::now();
    // m_lastFrame has no meaningful value before the first frame, so the flag starts out true and
    // that frame gets the interval, about 0.0167 s by default, instead of a huge difference.
    if (m_fixedTimeStep || m_nextDeltaIsInterval) {
        m_deltaTime = static_cast<float>(m_animationInterval);
        m_nextDeltaIsInterval = false;
    } else {
        m_deltaTime = std::chrono::duration<float>(now - m_lastFrame).count();
        if (m_deltaTime < 0.f)
            m_deltaTime = 0.f;
    }
    // Recorded on the fixed path too, so switching back to real time measures from the previous
    // frame and not from when fixed stepping began.
    m_lastFrame = now;
}

void Director::mainLoop()
{
    m_inFrame = true;
    if (!m_ended && m_animating) {
        // The scene change comes before the clock is read, so time spent in the scenes' exit and
        // enter callbacks counts towards this frame's dt unless the interval is used.
        applyNextScene();
        calculateDeltaTime();
        m_scheduler->update(m_deltaTime);
        // A scheduled callback may have called end() during the update; the scenes are then about
        // to be torn down and are not drawn again.
        if (!m_ended)
            drawScene();
        ++m_totalFrames;
    }
    m_inFrame = false;
    // Runs the teardown that end() postponed, now that no scheduler or drawing code is on the call
    // stack.
    if (m_tearDownPending) {
        m_tearDownPending = false;
        tearDownScenes();
    }
    // Drained last, so objects autoreleased during the frame, or by the teardown just above, last
    // until nothing in this frame can still be using them.
    PoolManager::instance().currentPool().clear();
}

void Director::drawScene()
{
    if (!m_glView || !m_runningScene)
        return;
    m_glView->beginFrame();
    MatrixStack::modelView().push();
    m_runningScene->visit();
    MatrixStack::modelView().pop();
    m_glView->endFrame();
}

void Director::stopAnimation()
{
    m_animating = false;
}

// Does not clear m_ended: after end(), frames stay idle until reset().
void Director::startAnimation()
{
    m_animating = true;
    m_nextDeltaIsInterval = true;
}

void Director::end()
{
    m_ended = true;
    m_animating = false;
    if (m_inFrame)
        m_tearDownPending = true;
    else
        tearDownScenes();
}

// --- scenes ------------------------------------------------------------------------

void Director::runWithScene(Scene* scene)
{
    // Ignored while a scene is running; replaceScene and pushScene come here only when there is
    // none. The two retains below are for the stack and for m_runningScene.
    if (!scene || m_runningScene)
        return;
    scene->retain();
    m_sceneStack.push_back(scene);
    scene->retain();
    m_runningScene = scene;
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::replaceScene(Scene* scene)
{
    if (!scene)
        return;
    if (!m_runningScene) {
        runWithScene(scene);
        return;
    }
    // Retained before the earlier pending scene is released, so asking for the same scene twice
    // cannot destroy it in between. With a stack of A, B and B running, replacing with C gives A,
    // C at once, while B stays alive through m_runningScene until the switch.
    scene->retain();
    if (m_nextScene)
        m_nextScene->release();
    m_nextScene = scene;
    m_sendCleanupToScene = true;
    // The replaced scene leaves the stack now; it exits when the next frame starts.
    if (!m_sceneStack.empty()) {
        m_sceneStack.back()->release();
        m_sceneStack.back() = scene;
        scene->retain();
    }
}

void Director::pushScene(Scene* scene)
{
    if (!scene)
        return;
    if (!m_runningScene) {
        runWithScene(scene);
        return;
    }
    scene->retain();
    m_sceneStack.push_back(scene);
    scene->retain();
    if (m_nextScene)
        m_nextScene->release();
    m_nextScene = scene;
    // The covered scene stays in the stack and can be entered again, so it exits without cleanup.
    m_sendCleanupToScene = false;
}

void Director::popScene()
{
    if (m_sceneStack.empty())
        return;
    // Popping the last scene ends the director instead of leaving it with nothing to run.
    if (m_sceneStack.size() == 1) {
        end();
        return;
    }
    m_sceneStack.back()->release();
    m_sceneStack.pop_back();
    Scene* scene = m_sceneStack.back();
    // This reference is for m_nextScene; the stack keeps the one it already had.
    scene->retain();
    if (m_nextScene)
        m_nextScene->release();
    m_nextScene = scene;
    m_sendCleanupToScene = true;
}

void Director::applyNextScene()
{
    if (!m_nextScene)
        return;
    Scene* next = m_nextScene;
    m_nextScene = nullptr;
    // Happens when changes cancel out between frames: with A running, pushing B and then popping
    // it makes A pending again. A then gets no exit or enter callbacks, and only the pending
    // reference is dropped.
    if (next == m_runningScene) {
        next->release();
        return;
    }
    if (Scene* old = m_runningScene) {
        m_runningScene = nullptr;
        old->onExitTransitionDidStart();
        old->onExit();
        if (m_sendCleanupToScene)
            old->cleanup();
        old->release();
    }
    m_runningScene = next; // takes the reference held by m_nextScene
    next->onEnter();
    next->onEnterTransitionDidFinish();
}

void Director::tearDownScenes()
{
    if (m_nextScene) {
        m_nextScene->release();
        m_nextScene = nullptr;
    }
    if (Scene* scene = m_runningScene) {
        m_runningScene = nullptr;
        if (scene->isRunning()) {
            scene->onExitTransitionDidStart();
            scene->onExit();
        }
        scene->cleanup();
        scene->release();
    }
    std::vector<Scene*> stack;
    // The stack is emptied before any callback runs, so code called from onExit or cleanup sees no
    // scenes and cannot change the vector being walked.
    stack.swap(m_sceneStack);
    for (Scene* scene : stack) {
        if (scene->isRunning())
            scene->onExit();
        scene->cleanup();
        scene->release();
    }
}

// --- sizes -------------------------------------------------------------------------

Size Director::getWinSize() const
{
    if (!m_glView)
        return m_headlessWinSize;
    Size design = m_glView->getDesignResolutionSize();
    if (design.width > 0.f && design.height > 0.f)
        return design;
    return m_glView->getFrameSize();
}

Size Director::getWinSizeInPixels() const
{
    // With the headless default of 640 × 960 and a factor of 2 this gives 1280 × 1920.
    return getWinSize() * m_contentScaleFactor;
}

Size Director::getVisibleSize() const
{
    return m_glView ? m_glView->getVisibleSize() : getWinSize();
}

Point Director::getVisibleOrigin() const
{
    return m_glView ? m_glView->getVisibleOrigin() : Point();
}

void Director::setContentScaleFactor(float factor)
{
    // Zero and negative factors are ignored and the previous one stays in force.
    if (factor > 0.f)
        m_contentScaleFactor = factor;
}

// --- misc --------------------------------------------------------------------------

void Director::setBorderImage(const std::string& fileName)
{
    if (m_glView)
        m_glView->setBorderImage(fileName);
}

void Director::setGLDefaultValuesHook(std::function<void()> hook)
{
    glDefaultsHook() = std::move(hook);
}

void Director::setGLDefaultValues()
{
    if (glDefaultsHook())
        glDefaultsHook()();
}

// Hooks run in the order they were added and are never removed, so whatever a hook captures must
// stay valid for the life of the process.
void Director::addPurgeCachedDataHook(std::function<void()> hook)
{
    purgeHooks().push_back(std::move(hook));
}

void Director::purgeCachedData()
{
    // A hook must not add another one while this loop runs, since growing the vector would
    // invalidate the iteration.
    for (auto& hook : purgeHooks())
        if (hook)
            hook();
}

// The order matters: scenes go first, then the pool is drained while the services still exist,
// because nodes destroyed by it may ask for them. The second drain takes whatever was autoreleased
// while the services went away, before new ones are made.
void Director::reset()
{
    tearDownScenes();
    PoolManager::instance().currentPool().clear();
    destroyServices();
    PoolManager::instance().currentPool().clear();
    createServices();
    m_glView = nullptr;
    m_sendCleanupToScene = false;
    m_fixedTimeStep = false;
    m_animationInterval = 1.0 / 60.0;
    m_deltaTime = 0.f;
    m_nextDeltaIsInterval = true;
    m_animating = true;
    m_ended = false;
    m_inFrame = false;
    m_tearDownPending = false;
    m_totalFrames = 0;
    m_headlessWinSize = Size(640.f, 960.f);
    m_contentScaleFactor = 1.f;
    m_displayStats = false;
    MatrixStack::resetAll();
}

} // namespace engine
