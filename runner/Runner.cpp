#include "runner/Runner.h"

#include <SDL.h>

#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace runner {

namespace {

constexpr double kFixedStep = 1.0 / 60.0;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr int kMouseTouchId = 0;
// Without --frames a headless run lasts one second, or long enough for its input file.
constexpr int kDefaultHeadlessFrames = 60;
// An editor's save settles within this; one restart for the whole save.
constexpr auto kWatchQuietTime = std::chrono::milliseconds(100);
// glibc's own starting value.
constexpr int kMmapThreshold = 128 * 1024;

volatile std::sig_atomic_t s_stopSignal = 0;

void onStopSignal(int signal)
{
    s_stopSignal = signal;
}

// Ctrl-C or a CI job's time-out ends the run at the next frame boundary, so the
// screenshot is written and the library shuts down in order. Installed after the surface
// exists: SDL puts its own SIGINT handler in place when video starts.
void catchStopSignals()
{
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Whether a file can be made in the folder; errno tells why not. Root passes every mode
// check, so only really making one shows a read-only file system.
bool canWriteIn(const std::string& folder)
{
    std::string probe = folder + "/.courtside-write-probe-XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string absolute(const std::string& path)
{
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

} // namespace

Runner::Runner(const RunnerOptions& options, DesktopLibrary& library, InputScript input)
    : m_options(options)
    , m_library(library)
    , m_input(std::move(input))
{
}

int Runner::run()
{
    bool started = start();
    if (started) {
        loop();
        report();
    }
    if (started && !m_options.screenshotPath.empty())
        takeScreenshot(m_options.screenshotPath);
    m_library.shutdown();
    if (m_sdlStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (m_failed)
        return 1;
    return s_stopSignal ? 128 + s_stopSignal : 0;
}

bool Runner::start()
{
    if (m_options.headless) {
        // glibc raises its mmap threshold to the largest block freed so far (up to 32 MB),
        // so once a texture's pixels went back, blocks of that size come from the heap,
        // where freed ones stay resident and fragment it: long runs and replayed context
        // losses (each reloads every texture) crept up by several MB. Set once, the
        // threshold (and the trim threshold with it) stays put and large blocks go back
        // to the system when freed.
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    } else {
        // The library's window and the runner's event queue share one SDL in the process.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "courtside: cannot start SDL video: %s (use --headless without a display)\n",
                SDL_GetError());
            m_failed = true;
            return false;
        }
        m_sdlStarted = true;
    }

    // Scripts read it through os.getenv; set before the library starts them.
    if (!m_options.updateUrl.empty())
        setenv("COURTSIDE_UPDATE_URL", m_options.updateUrl.c_str(), 1);

    auto root = absolute(m_options.gameDir);
    if (!m_library.setResourceRoot(root.c_str())) {
        std::fprintf(stderr, "courtside: cannot use game folder %s\n", root.c_str());
        m_failed = true;
        return false;
    }
    if (!m_options.writableDir.empty()) {
        auto writable = absolute(m_options.writableDir);
        if (!m_library.setWritablePath(writable.c_str())) {
            std::fprintf(stderr, "courtside: cannot use writable folder %s\n", writable.c_str());
            m_failed = true;
            return false;
        }
        // Downloads and user defaults would fail later, one by one, in the game's log.
        if (!canWriteIn(writable)) {
            std::fprintf(stderr, "courtside: cannot write in writable folder %s: %s\n", writable.c_str(),
                std::strerror(errno));
            m_failed = true;
            return false;
        }
    }
    if (m_options.watch) {
        auto ignored = m_options.writableDir.empty() ? std::string() : absolute(m_options.writableDir);
        if (auto error = m_watch.start(root, ignored); !error.empty()) {
            std::fprintf(stderr, "courtside: --watch: %s\n", error.c_str());
            m_failed = true;
            return false;
        }
    }
    m_library.setFixedStep(m_options.headless ? kFixedStep : 0.0);
    // A CI job's long headless run must show the game's memory, not the collector's
    // swings between cycles (ten times what the gallery's scripts hold).
    m_library.setCollectorStep(m_options.headless ? 1 : 0);

    auto title = "Courtside - " + std::filesystem::path(root).filename().string();
    if (!m_library.createSurface(
            m_options.headless ? 1 : 0, m_options.width, m_options.height, title.c_str())) {
        std::fprintf(stderr, "courtside: cannot create a %dx%d %s surface (see the log above)\n",
            m_options.width, m_options.height, m_options.headless ? "headless" : "window");
        m_failed = true;
        return false;
    }
    m_surfaceWidth = m_options.width;
    m_surfaceHeight = m_options.height;
    m_library.surfaceSize(&m_surfaceWidth, &m_surfaceHeight);
    catchStopSignals(); // before main.lua runs: a signal from then on ends the run in order
    // The phone's renderer reports its surface once it exists; so do we.
    m_library.nativeInit(m_surfaceWidth, m_surfaceHeight);
    return true;
}

void Runner::loop()
{
    int limit = 0; // 0: no limit
    if (m_options.frames)
        limit = *m_options.frames;
    else if (m_options.headless && !m_options.watch)
        limit = std::max(kDefaultHeadlessFrames, lastEventFrame(m_input));

    size_t next = 0;
    m_loopStart = std::chrono::steady_clock::now();
    m_nextFrame = m_loopStart;
    // A game that ended itself gets no further input.
    while (!m_quit && !m_library.hasEnded() && !s_stopSignal) {
        while (!m_quit && !m_library.hasEnded() && next < m_input.events.size()
            && m_input.events[next].frame <= m_framesRun)
            applyEvent(m_input.events[next++]);
        if (m_quit || m_library.hasEnded())
            break;
        if (!m_options.headless && !pumpWindowEvents())
            break;
        if (limit && m_framesRun >= limit)
            break;
        if (m_options.watch)
            restartOnChanges();
        // Frame N starts no earlier than N/60 s after the first: a worker a script starts
        // gets the wall-clock time it would get on the phone.
        if (!m_options.fast && m_framesRun > 0)
            pace();
        m_library.frame();
        ++m_framesRun;
        // Scripts print through stdio; a pipe to a CI log would hold their lines back.
        std::fflush(stdout);
    }
    m_loopEnd = std::chrono::steady_clock::now();
    if (next < m_input.events.size() && !m_quit) {
        size_t left = m_input.events.size() - next;
        std::fprintf(stderr,
            "courtside: run ended after %d frame%s; %zu input event%s from line %d on not applied\n",
            m_framesRun, m_framesRun == 1 ? "" : "s", left, left == 1 ? "" : "s", m_input.events[next].line);
    }
}

void Runner::applyEvent(const InputEvent& e)
{
    using Kind = InputEvent::Kind;
    switch (e.kind) {
    case Kind::TouchDown:
        m_library.touchBegin(e.touchId, e.x, e.y);
        break;
    case Kind::TouchMove:
        m_library.touchMove(e.touchId, e.x, e.y);
        break;
    case Kind::TouchUp:
        m_library.touchEnd(e.touchId, e.x, e.y);
        break;
    case Kind::TouchCancel:
        m_library.touchCancel(e.touchId, e.x, e.y);
        break;
    case Kind::Background:
        goToBackground();
        break;
    case Kind::Foreground:
        comeToForeground();
        break;
    case Kind::Restart:
        m_library.postNotification("gameRestart");
        break;
    case Kind::Screenshot:
        takeScreenshot(e.path);
        break;
    case Kind::ContextLost:
        loseContext();
        break;
    case Kind::Quit:
        m_quit = true;
        break;
    }
}

void Runner::goToBackground()
{
    if (m_inBackground)
        return;
    m_inBackground = true;
    m_library.enterBackground();
}

void Runner::comeToForeground()
{
    if (!m_inBackground)
        return;
    m_inBackground = false;
    m_library.enterForeground();
}

void Runner::loseContext()
{
    // What a phone does when its GL context was lost while the process lived: a new
    // surface, then the native-initialisation entry again, which takes its second branch.
    if (!m_library.recreateSurface()) {
        std::fprintf(stderr, "courtside: cannot recreate the surface (see the log above)\n");
        m_failed = true;
        m_quit = true;
        return;
    }
    m_library.nativeInit(m_surfaceWidth, m_surfaceHeight);
}

void Runner::takeScreenshot(const std::string& path)
{
    auto full = absolute(path);
    if (m_library.screenshot(full.c_str())) {
        std::printf("screenshot: %s\n", full.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "courtside: cannot write screenshot %s (see the log above)\n", full.c_str());
        m_failed = true;
    }
}

bool Runner::pumpWindowEvents()
{
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // Window coordinates can differ from surface pixels on high-density screens.
        auto toPixels = [&](Uint32 windowId, int x, int y, float& px, float& py) {
            px = static_cast<float>(x);
            py = static_cast<float>(y);
            if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
                int w = 0, h = 0;
                SDL_GetWindowSize(window, &w, &h);
                if (w > 0 && h > 0) {
                    px = px * static_cast<float>(m_surfaceWidth) / static_cast<float>(w);
                    py = py * static_cast<float>(m_surfaceHeight) / static_cast<float>(h);
                }
            }
        };
        float px = 0.f, py = 0.f;
        switch (ev.type) {
        case SDL_QUIT:
            return false;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE)
                return false;
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && m_mouseDown) {
                m_mouseDown = false;
                m_library.touchCancel(kMouseTouchId, 0.f, 0.f);
            }
            break;
        case SDL_KEYDOWN:
            if (!ev.key.repeat)
                handleKey(ev.key.keysym.sym);
            if (m_quit)
                return false;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button == SDL_BUTTON_LEFT && !m_mouseDown) {
                m_mouseDown = true;
                toPixels(ev.button.windowID, ev.button.x, ev.button.y, px, py);
                m_library.touchBegin(kMouseTouchId, px, py);
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_mouseDown) {
                toPixels(ev.motion.windowID, ev.motion.x, ev.motion.y, px, py);
                m_library.touchMove(kMouseTouchId, px, py);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                toPixels(ev.button.windowID, ev.button.x, ev.button.y, px, py);
                m_library.touchEnd(kMouseTouchId, px, py);
            }
            break;
        default:
            break;
        }
    }
    return true;
}

void Runner::handleKey(int keycode)
{
    switch (keycode) {
    case SDLK_b:
        goToBackground();
        break;
    case SDLK_f:
        comeToForeground();
        break;
    case SDLK_r:
        m_library.postNotification("gameRestart");
        break;
    case SDLK_s:
        takeScreenshot("courtside-" + std::to_string(m_framesRun) + ".png");
        break;
    case SDLK_l:
        loseContext();
        break;
    case SDLK_ESCAPE:
    case SDLK_q:
        m_quit = true;
        break;
    default:
        break;
    }
}

void Runner::restartOnChanges()
{
    auto changed = m_watch.poll(kWatchQuietTime);
    if (changed.empty())
        return;
    std::string names;
    for (const auto& path : changed)
        names += (names.empty() ? "" : ", ") + path;
    std::fprintf(stderr, "courtside: changed: %s; restarting the scripts\n", names.c_str());
    m_library.postNotification("gameRestart");
}

void Runner::report() const
{
    // The run's own clock, for whoever checks the pace: frame N never starts before
    // N/60 s, so a paced run of N frames takes at least (N - 1)/60 s.
    double seconds = std::chrono::duration<double>(m_loopEnd - m_loopStart).count();
    double rate = seconds > 0.0 ? m_framesRun / seconds : 0.0;
    std::fprintf(stderr, "courtside: %d frame%s in %.3f s (%.1f a second, %s)\n", m_framesRun,
        m_framesRun == 1 ? "" : "s", seconds, rate, m_options.fast ? "back to back" : "paced to 60");
    if (s_stopSignal)
        std::fprintf(stderr, "courtside: stopped by %s\n", s_stopSignal == SIGINT ? "SIGINT" : "SIGTERM");
}

void Runner::pace()
{
    // Never earlier than one period after the last frame's time; after a stall the
    // schedule starts again from now instead of catching up in a burst.
    m_nextFrame += kFramePeriod;
    auto now = std::chrono::steady_clock::now();
    if (m_nextFrame > now)
        std::this_thread::sleep_until(m_nextFrame);
    else
        m_nextFrame = now;
}

} // namespace runner
