/*
 * Opens real SDL windows on a private X server and checks that they give a working OpenGL ES 2
 * context, and that a sprite batch draws again after its context has been destroyed and replaced.
 * Each test starts the server, points DISPLAY at it, does its work in inner scopes so that
 * surfaces are gone before the server stops, and then restores DISPLAY. The second test also
 * reloads the engine's GL objects for the shared headless context that later tests use.
 */
#include "engine/renderer/sdl/SdlSurface.h"

#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GLSurface.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/RendererHooks.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteBatchNode.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A private X server for the window backend, started for the test and stopped after it.
class Xvfb {
public:
    // Tries up to 20 display numbers and keeps the first server that comes up. If none does, or
    // the program is not installed, m_pid stays at -1 and ok() is false.
    Xvfb()
    {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        for (int attempt = 0; attempt < 20 && m_pid <= 0; ++attempt) {
            // Display numbers fall in 200 to 699 and start from the process id, so test processes
            // running side by side tend to begin apart. Process 1000 tries 200 first, then 1037 %
            // 500 = 37 gives 237.
            int display = 200 + static_cast<int>((getpid() + attempt * 37) % 500);
            if (std::filesystem::exists("/tmp/.X" + std::to_string(display) + "-lock"))
                continue;
            std::string name = ":" + std::to_string(display);
            pid_t pid = fork();
            if (pid == 0) {
                // The server goes with the test process even when the test dies first.
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "320x240x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
                // Reached only when execl fails. _exit ends the child without running the exit
                // handlers or flushing the buffers it copied from the test process.
                _exit(127);
            }
            // Ready once its socket appears; give up after a generous wait.
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            // 200 rounds of 25 ms make about five seconds.
            for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) {
                // The server ended early, for instance because another one took the display. This
                // call has already reaped it, so the id is cleared to keep the code below from
                // signalling a process that is gone.
                if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    pid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (pid > 0 && std::filesystem::exists(socket)) {
                m_pid = pid;
                m_display = name;
            } else if (pid > 0) {
                // Still running but never ready: stop it and reap it before the next number is
                // tried.
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    ~Xvfb()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            // Waits for the server to end, so no zombie stays behind and its display is free
            // again.
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool ok() const { return m_pid > 0; }
    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

TEST(SdlSurface, WindowHasAnEs2ContextAndItsDrawableSize)
{
    Xvfb server;
    if (!server.ok())
        SKIP_WITHOUT_SURFACE("Xvfb is not available");
    const char* previous = std::getenv("DISPLAY");
    // The text is copied because setenv may invalidate the pointer getenv returned. The pointer
    // itself then serves only to tell an unset variable from an empty one.
    std::string saved = previous ? previous : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    {
        std::unique_ptr<engine::GLSurface> surface(engine::GLSurface::create(false, 64, 48, "test"));
        ASSERT_NE(surface, nullptr);
        EXPECT_FALSE(surface->isHeadless());
        EXPECT_EQ(surface->getWidth(), 64);
        EXPECT_EQ(surface->getHeight(), 48);
        ASSERT_TRUE(surface->makeCurrent());
        glViewport(0, 0, 64, 48);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {};
        // Read before the swap, since the back buffer's contents are not guaranteed after it.
        glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[1], 255);
        EXPECT_EQ(pixel[0], 0);
        surface->swapBuffers();
    }
    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// What the native-initialisation entry does after a context loss.
void reloadForNewContext()
{
    // The remembered GL state describes the old context. It is dropped first, or a call the
    // reloads need could be skipped as already made.
    engine::gl::invalidateStateCache();
    engine::ShaderCache::getInstance().reloadDefaultShaders();
    engine::TextureCache::getInstance().reloadAllTextures();
    engine::setRendererGLDefaults();
}

// A real context loss: the window and its context go, a new pair comes, and the engine
// reloads. A batch made before must draw again from buffers of the new context.
TEST(SdlSurface, BatchDrawsAgainAfterTheContextIsLost)
{
    Xvfb server;
    if (!server.ok())
        SKIP_WITHOUT_SURFACE("Xvfb is not available");
    const char* previous = std::getenv("DISPLAY");
    std::string saved = previous ? previous : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    testsupport::TempFolder dir;
    ASSERT_TRUE(testsupport::writeSolidPng(dir.file("red.png"), 8, 8, { 255, 0, 0, 255 }));
    engine::GLView::destroyInstance();
    engine::GLView* view = engine::GLView::getInstance();
    // Draws one frame and returns the red, green and blue of the centre pixel. There is no swap in
    // between, so the read sees what was just drawn.
    auto drawAndRead = [&](engine::Node* node) {
        view->beginFrame();
        node->visit();
        unsigned char pixel[4] = {};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return std::vector<int> { pixel[0], pixel[1], pixel[2] };
    };
    engine::SpriteBatchNode* batch = nullptr;
    {
        std::unique_ptr<engine::GLSurface> first(engine::GLSurface::create(false, 64, 64, "first"));
        ASSERT_NE(first, nullptr);
        view->setSurface(first.get());
        view->setFrameSize(64, 64);
        reloadForNewContext(); // earlier tests drew in the headless context
        batch = engine::SpriteBatchNode::create(dir.file("red.png"), 4);
        ASSERT_NE(batch, nullptr);
        // Keeps the batch alive past this scope, so the same object meets the second context; the
        // release below balances it.
        batch->retain();
        engine::Sprite* sprite = engine::Sprite::createWithTexture(batch->getTexture());
        sprite->setPosition(engine::Point(32, 32));
        // The 8 x 8 image grows to 32 x 32 pixels, so the pixel read at the centre of the window
        // lies on it.
        sprite->setScale(4);
        batch->addChild(sprite);
        EXPECT_EQ(drawAndRead(batch), (std::vector<int> { 255, 0, 0 }));
        // The view holds a plain pointer, so it lets go before the surface is destroyed at the end
        // of the scope.
        view->setSurface(nullptr);
    }
    {
        std::unique_ptr<engine::GLSurface> second(engine::GLSurface::create(false, 64, 64, "second"));
        ASSERT_NE(second, nullptr);
        view->setSurface(second.get());
        view->setFrameSize(64, 64);
        reloadForNewContext();
        // Empties the queue of errors left by the reload, so the check after drawing speaks for
        // the batch alone.
        while (glGetError() != GL_NO_ERROR) { }
        EXPECT_EQ(drawAndRead(batch), (std::vector<int> { 255, 0, 0 }));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        batch->release();
        // Frees the autoreleased sprites and the batch while this context is still current, so
        // their GL objects are deleted in the context that owns them.
        engine::PoolManager::instance().currentPool().clear();
        view->setSurface(nullptr);
    }
    // Back to the shared headless context the other tests use: shaders and textures
    // were remade in the window's context, which is gone now, so reload once more.
    {
        testsupport::HeadlessGL headless(16, 16);
        reloadForNewContext();
    }
    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
