// Per-frame cost of many countdown and stroke labels under the director's fixed step (no
// drawing: the scheduler and what the labels do in it), and one outline bake of a
// 20-character Chinese text.
#include "ext/ExtCountdownLabel.h"
#include "ext/StrokeLabelTTF.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/label/LabelTTF.h"
#include "engine/renderer/GLSurface.h"
#include "engine/renderer/GLView.h"
#include "engine/scene/Scene.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kChineseFont = "Noto Sans CJK SC:bold";
const char* const kTwentyChinese = "篮球比赛第四节最后两分钟主队领先三分客队";

// A headless GL view (labels render their text into textures) and a running scene. The
// director draws the scene in its frames only when drawn is set; the other frames are the
// scheduler's tick alone.
class World {
public:
    explicit World(bool drawn = false)
        : m_surface(engine::GLSurface::create(true, 64, 64, "bench"))
    {
        if (!m_surface)
            return;
        engine::GLView::getInstance()->setSurface(m_surface.get());
        m_director = engine::Director::getInstance();
        m_director->reset();
        if (drawn)
            m_director->setOpenGLView(engine::GLView::getInstance());
        m_director->setFixedTimeStep(true);
        m_scene = engine::Scene::create();
        m_director->runWithScene(m_scene);
        m_director->mainLoop();
    }
    ~World()
    {
        if (!m_surface)
            return;
        m_director->reset();
        engine::PoolManager::instance().currentPool().clear();
        engine::GLView::destroyInstance();
    }
    bool ok() const { return m_surface != nullptr; }
    engine::Scene* scene() const { return m_scene; }
    void frame() { m_director->mainLoop(); }

private:
    std::unique_ptr<engine::GLSurface> m_surface;
    engine::Director* m_director = nullptr;
    engine::Scene* m_scene = nullptr;
};

// 200 countdowns, half in clock form and half in Chinese units: one iteration is one
// frame; once a second each label's text changes and renders again.
void BM_CountdownLabels200PerFrame(benchmark::State& state)
{
    World world;
    if (!world.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    for (int i = 0; i < 200; ++i) {
        ExtCountdownLabel* label = ExtCountdownLabel::create(86400 * 3 + i * 97, 1.f);
        label->setShowType(i % 2);
        label->setFontName(kChineseFont);
        label->setFontSize(18);
        world.scene()->addChild(label);
    }
    for (auto _ : state)
        world.frame();
    state.counters["labels"] = 200;
}
BENCHMARK(BM_CountdownLabels200PerFrame)->Unit(benchmark::kMicrosecond);

// The rows scripts/bench-peer compares with LÖVE, without LÖVE: 200 TrueType labels
// (DejaVu Sans 24) created, given a new text each, and given the text they show.
void BM_LabelTTF200Create(benchmark::State& state)
{
    World world;
    if (!world.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    engine::LabelTTF::create("warm", "DejaVu Sans", 24); // the face loaded before timing
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < 200; ++i)
            benchmark::DoNotOptimize(engine::LabelTTF::create(
                "Label " + std::to_string(round) + "-" + std::to_string(i), "DejaVu Sans", 24));
        state.PauseTiming();
        engine::PoolManager::instance().currentPool().clear();
        state.ResumeTiming();
    }
    state.counters["labels"] = 200;
}
BENCHMARK(BM_LabelTTF200Create)->Unit(benchmark::kMicrosecond);

void labelTexts(benchmark::State& state, bool sameText)
{
    World world;
    if (!world.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    std::vector<engine::LabelTTF*> labels;
    for (int i = 0; i < 200; ++i) {
        engine::LabelTTF* label = engine::LabelTTF::create("Score " + std::to_string(i), "DejaVu Sans", 24);
        world.scene()->addChild(label);
        labels.push_back(label);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < 200; ++i)
            labels[static_cast<std::size_t>(i)]->setString(
                "Score " + std::to_string(sameText ? i : frame * 7 + i));
    }
    state.counters["labels"] = 200;
}
void BM_LabelTTF200NewText(benchmark::State& state)
{
    labelTexts(state, false);
}
BENCHMARK(BM_LabelTTF200NewText)->Unit(benchmark::kMicrosecond);
void BM_LabelTTF200SameText(benchmark::State& state)
{
    labelTexts(state, true);
}
BENCHMARK(BM_LabelTTF200SameText)->Unit(benchmark::kMicrosecond);

// The same 200 labels with a new text each and the frame drawn (the texts render there):
// one iteration is one frame, finished on the GPU.
void BM_LabelTTF200NewTextFrame(benchmark::State& state)
{
    World world(true);
    if (!world.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    std::vector<engine::LabelTTF*> labels;
    for (int i = 0; i < 200; ++i) {
        engine::LabelTTF* label = engine::LabelTTF::create("Score " + std::to_string(i), "DejaVu Sans", 24);
        label->setPosition(engine::Point(static_cast<float>(i % 10 * 6), static_cast<float>(i / 10 * 3)));
        world.scene()->addChild(label);
        labels.push_back(label);
    }
    world.frame();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (int i = 0; i < 200; ++i)
            labels[static_cast<std::size_t>(i)]->setString("Score " + std::to_string(frame * 7 + i));
        world.frame();
        glFinish();
    }
    state.counters["labels"] = 200;
    state.counters["renders"] = static_cast<double>(labels[0]->getRenderCount());
}
BENCHMARK(BM_LabelTTF200NewTextFrame)->Unit(benchmark::kMicrosecond);

// The same 200 labels with an hour-long interval: frames with no step, the tick alone.
void BM_CountdownLabels200QuietFrame(benchmark::State& state)
{
    World world;
    if (!world.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    for (int i = 0; i < 200; ++i) {
        ExtCountdownLabel* label = ExtCountdownLabel::create(86400 * 3 + i * 97, 3600.f);
        label->setShowType(i % 2);
        world.scene()->addChild(label);
    }
    for (auto _ : state)
        world.frame();
    state.counters["labels"] = 200;
}
BENCHMARK(BM_CountdownLabels200QuietFrame)->Unit(benchmark::kMicrosecond);

// 50 stroke labels whose text changes every 10 frames (a bake each): one iteration is
// one frame.
void BM_StrokeLabels50TextEvery10Frames(benchmark::State& state)
{
    World world;
    if (!world.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    std::vector<StrokeLabelTTF*> labels;
    for (int i = 0; i < 50; ++i) {
        StrokeLabelTTF* label = StrokeLabelTTF::create("得分 0", kChineseFont, 22);
        world.scene()->addChild(label);
        labels.push_back(label);
    }
    int frame = 0;
    std::string text;
    for (auto _ : state) {
        if (frame % 10 == 0) {
            for (std::size_t i = 0; i < labels.size(); ++i) {
                text = "得分 " + std::to_string(frame / 10 + static_cast<int>(i));
                labels[i]->setString(text.c_str());
            }
        }
        world.frame();
        ++frame;
    }
    // Bakes queue GL work; wait for it so the figure includes it.
    glFinish();
    state.counters["labels"] = 50;
}
BENCHMARK(BM_StrokeLabels50TextEvery10Frames)->Unit(benchmark::kMicrosecond);

// One bake of a 20-character Chinese text with a 2-point outline, finished on the GPU.
void BM_StrokeBakeChinese20(benchmark::State& state)
{
    World world;
    if (!world.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    StrokeLabelTTF* label = StrokeLabelTTF::create(kTwentyChinese, kChineseFont, 24);
    label->setStrokeSize(2.f);
    label->retain();
    for (auto _ : state) {
        label->updateStroke();
        glFinish();
    }
    state.counters["width"] = label->getContentSize().width;
    label->release();
    engine::PoolManager::instance().currentPool().clear();
}
BENCHMARK(BM_StrokeBakeChinese20)->Unit(benchmark::kMicrosecond);

// The same with the text rendered afresh first, as setString does.
void BM_StrokeSetStringChinese20(benchmark::State& state)
{
    World world;
    if (!world.ok()) {
        state.SkipWithError("no headless GL");
        return;
    }
    StrokeLabelTTF* label = StrokeLabelTTF::create(kTwentyChinese, kChineseFont, 24);
    label->retain();
    const std::string texts[] = { kTwentyChinese, std::string(kTwentyChinese) + "!" };
    int i = 0;
    for (auto _ : state) {
        label->setString(texts[i++ % 2].c_str());
        glFinish();
    }
    label->release();
    engine::PoolManager::instance().currentPool().clear();
}
BENCHMARK(BM_StrokeSetStringChinese20)->Unit(benchmark::kMicrosecond);

} // namespace
