#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class ActionManager;
class GLView;
class Scene;
class Scheduler;
class TouchDispatcher;

// Owns the frame loop, the scheduler, the action manager and the touch dispatcher, and
// draws the running scene through the GL view. Main thread only.
//
// One frame, mainLoop(): apply a pending scene change; unless stopped, run the scheduler
// with dt (actions first), then draw (only with a GL view: beginFrame, visit, endFrame);
// in every case drain the auto-release pool at the end. Touches are delivered by the
// platform glue between frames.
class Director : public Ref {
public:
    static Director* getInstance();

    // --- GL view -----------------------------------------------------------------------
    // Not owned. Null until set.
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return m_glView; }

    // --- frame loop ----------------------------------------------------------------------
    void mainLoop();
    // Real elapsed time between frames by default; with a fixed step every frame's dt is
    // the animation interval (1/60 s unless changed), for headless, reproducible runs.
    void setFixedTimeStep(bool fixed) { m_fixedTimeStep = fixed; }
    bool isFixedTimeStep() const { return m_fixedTimeStep; }
    void setAnimationInterval(double seconds) { m_animationInterval = seconds; }
    double getAnimationInterval() const { return m_animationInterval; }
    float getDeltaTime() const { return m_deltaTime; }
    // Stopped: frames do no scheduler, action or drawing work (the pool still drains).
    void stopAnimation();
    // The first frame after a restart gets one animation interval as dt, not the time
    // spent stopped.
    void startAnimation();
    bool isAnimating() const { return m_animating; }
    // Marks the director ended (the runner polls isEnded() and exits) and tears the
    // scenes down: at once outside a frame, at the end of the frame when called inside.
    void end();
    bool isEnded() const { return m_ended; }
    unsigned getTotalFrames() const { return m_totalFrames; }

    // --- scenes --------------------------------------------------------------------------
    // The first scene enters at once; later changes wait for the start of the next frame
    // so that callbacks inside the old scene finish safely.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    Scene* getRunningScene() const { return m_runningScene; }
    std::size_t getSceneCount() const { return m_sceneStack.size(); }

    // --- sizes -------------------------------------------------------------------------
    // The design size in points; the frame size before a design resolution is set.
    // Without a GL view, the headless window size (640 × 960 unless changed).
    Size getWinSize() const;
    Size getWinSizeInPixels() const;
    void setHeadlessWinSize(const Size& size) { m_headlessWinSize = size; }
    // From the GL view: before a design resolution is set, the frame size in pixels.
    Size getVisibleSize() const;
    Point getVisibleOrigin() const;
    float getContentScaleFactor() const { return m_contentScaleFactor; }
    void setContentScaleFactor(float factor);

    // --- misc ----------------------------------------------------------------------------
    void setDisplayStats(bool display) { m_displayStats = display; }
    bool isDisplayStats() const { return m_displayStats; }
    // Forwarded to the GL view (drawn in the letterbox borders).
    void setBorderImage(const std::string& fileName);
    // The renderer installs what "GL defaults" means (blending, depth, clear colour).
    static void setGLDefaultValuesHook(std::function<void()> hook);
    void setGLDefaultValues();
    // Caches (textures, frames, fonts) register their purges here.
    static void addPurgeCachedDataHook(std::function<void()> hook);
    void purgeCachedData();

    Scheduler* getScheduler() const { return m_scheduler; }
    ActionManager* getActionManager() const { return m_actionManager; }
    TouchDispatcher* getTouchDispatcher() const { return m_touchDispatcher; }

    // Tests: tears the scenes down, drops every scheduled callback, action and touch
    // handler (fresh scheduler, action manager and dispatcher), forgets the GL view,
    // drains the pool and restores every default.
    void reset();

private:
    Director();
    ~Director() override;
    void createServices();
    void destroyServices();
    void applyNextScene();
    void tearDownScenes();
    void calculateDeltaTime();
    void drawScene();

    GLView* m_glView = nullptr;
    Scheduler* m_scheduler = nullptr;
    ActionManager* m_actionManager = nullptr;
    TouchDispatcher* m_touchDispatcher = nullptr;

    Scene* m_runningScene = nullptr; // retained (also in the stack)
    Scene* m_nextScene = nullptr; // retained
    std::vector<Scene*> m_sceneStack; // retained
    bool m_sendCleanupToScene = false;

    bool m_fixedTimeStep = false;
    double m_animationInterval = 1.0 / 60.0;
    float m_deltaTime = 0.f;
    bool m_nextDeltaIsInterval = true;
    std::chrono::steady_clock::time_point m_lastFrame;
    bool m_animating = true;
    bool m_ended = false;
    bool m_inFrame = false;
    bool m_tearDownPending = false;
    unsigned m_totalFrames = 0;

    Size m_headlessWinSize { 640.f, 960.f };
    float m_contentScaleFactor = 1.f;
    bool m_displayStats = false;
};

} // namespace engine
