// Tag-list parsing throughput against reading the same file, and the per-frame cost of
// many playback nodes.
#include "vuRori/SuperAnim.h"
#include "vuRori/SuperPsz.h"
#include "vuRori/vuRoriNode.h"
#include "vuRori/vurori_tag_factory.h"
#include "vuRori/vurori_tags.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLSurface.h"
#include "engine/renderer/GLView.h"
#include "engine/sprite/Sprite.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path benchFolder()
{
    // Never destroyed: the clean-up at exit still needs it.
    static const fs::path* s_dir = [] {
        // The process id in the name keeps two runs at the same time out of each other's files.
        auto* d = new fs::path(fs::temp_directory_path() / ("vurori_bench_" + std::to_string(::getpid())));
        fs::create_directories(*d);
        return d;
    }();
    return *s_dir;
}

// A 256x256 stage at 60 frames per second and ten images of one frame.
void writeStageAndImages(FILE* file)
{
    vurori_handle handle;
    handle.width = 256;
    handle.height = 256;
    handle.setFrameRate(60);
    handle.writeData(file);
    for (int id = 1; id <= 10; ++id) {
        // The ids 1 to 10 are the ones the place records name as characterId in frame 0, and all
        // ten share the picture that writeSheet() calls ball.png.
        vurori_image image;
        image.id = id;
        image.name = "ball.png";
        image.writeData(file);
    }
}

// A long animation: images, then sections of frames that move ten sprites each.
std::string writeBigAnimation(size_t targetBytes)
{
    // Both throughput benchmarks ask for the same file, so the first call writes it and the second
    // finds it. The size is not part of the name, so callers in one run must agree on targetBytes.
    std::string path = (benchFolder() / "big.vurori").string();
    if (fs::exists(path))
        return path;
    FILE* file = std::fopen(path.c_str(), "wb");
    writeStageAndImages(file);
    vurori_place place;
    place.hasMatrix = 1;
    place.hasColorTransform = 1;
    place.colorForm.hasMult = 1;
    place.colorForm.multR = place.colorForm.multG = place.colorForm.multB = place.colorForm.multA = 256;
    place.matrix = { 1, 1, 0, 0, 0, 0 };
    vurori_show show;
    // The size is tested only between sections, so the file passes targetBytes by at most one
    // section and the end record.
    for (int section = 0; std::ftell(file) < static_cast<long>(targetBytes); ++section) {
        vurori_lable label;
        label.name = "s" + std::to_string(section);
        label.writeData(file);
        for (int frame = 0; frame < 30; ++frame) {
            for (int depth = 1; depth <= 10; ++depth) {
                // Frame 0 of a section names the image whose id equals the depth; frames 1 to 29
                // carry 0 at the same depth.
                place.characterId = frame == 0 ? depth : 0;
                place.depth = depth;
                place.zOrder = depth;
                // Sprites stand 20 apart and drift by 1 a frame: depth 3 is at 60 in frame 0 and
                // at 65 in frame 5.
                place.matrix.tx = static_cast<float>(depth * 20 + frame);
                place.matrix.ty = static_cast<float>(128 + depth);
                place.writeData(file);
            }
            show.writeData(file);
        }
    }
    vurori_end end;
    end.writeData(file);
    std::fclose(file);
    return path;
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::vector<unsigned char> data(fs::file_size(path));
    FILE* file = std::fopen(path.c_str(), "rb");
    size_t got = std::fread(data.data(), 1, data.size(), file);
    std::fclose(file);
    // A short read would leave zeros at the end of the buffer, so it is cut to what arrived.
    data.resize(got);
    return data;
}

void BM_ReadFileIntoMemory(benchmark::State& state)
{
    std::string path = writeBigAnimation(20u << 20);
    size_t bytes = 0;
    for (auto _ : state) {
        auto data = readFile(path);
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    // Each pass reads the whole file, so the total is the size times the iterations: 20 MiB read
    // 50 times reports 1,000 MiB.
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReadFileIntoMemory)->Unit(benchmark::kMillisecond);

// The loop includes the same readFile() as BM_ReadFileIntoMemory, so the difference between the
// two times is the cost of building and deleting the list.
void BM_ParseTagList(benchmark::State& state)
{
    std::string path = writeBigAnimation(20u << 20);
    size_t bytes = fs::file_size(path);
    for (auto _ : state) {
        auto data = readFile(path);
        vurori_tag* list = vurori_tag_factory::createTagListFromData(data.data(), data.size());
        benchmark::DoNotOptimize(list);
        vurori_deleteTagList(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ParseTagList)->Unit(benchmark::kMillisecond);

void writeSheet(const fs::path& dir)
{
    // These are 32x16 opaque white pixels of 4 bytes, 2,048 bytes in all, which the plist cuts
    // into two 16x16 frames at x 0 and x 16.
    std::vector<unsigned char> rgba(32 * 16 * 4, 255);
    engine::writePng((dir / "bench.png").string(), rgba.data(), 32, 16);
    // The stream is a temporary, closed at the end of this statement, so the plist is complete
    // before a node loads it.
    std::ofstream(dir / "bench.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"
           "<key>bench.swf1.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string>"
           "<key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key>"
           "<string>{16,16}</string></dict><key>ball.png</key><dict><key>frame</key><string>{{16,0},{16,16}}"
           "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/><key>sourceSize</key>"
           "<string>{16,16}</string></dict></dict><key>metadata</key><dict><key>format</key><integer>2</"
           "integer>"
           "<key>textureFileName</key><string>bench.png</string></dict></dict></plist>";
}

// 1,000 nodes each playing ten moving sprites: one frame of ticks and atlas refreshes.
void BM_ThousandNodesOneFrame(benchmark::State& state)
{
    std::unique_ptr<engine::GLSurface> surface(engine::GLSurface::create(true, 64, 64, "bench"));
    if (!surface) {
        state.SkipWithError("no headless GL");
        return;
    }
    engine::GLView::getInstance()->setSurface(surface.get());
    fs::path dir = benchFolder();
    writeSheet(dir);
    // A short file: ten sprites moving for 30 frames, in a loop of sections.
    std::string path = (dir / "small.vurori").string();
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        writeStageAndImages(file);
        vurori_lable label;
        label.name = "loop";
        label.writeData(file);
        vurori_place place;
        place.hasMatrix = 1;
        place.matrix = { 1, 1, 0, 0, 0, 0 };
        vurori_show show;
        for (int frame = 0; frame < 30; ++frame) {
            for (int depth = 1; depth <= 10; ++depth) {
                place.characterId = frame == 0 ? depth : 0;
                place.depth = depth;
                place.matrix.tx = static_cast<float>(depth * 20 + frame);
                place.matrix.ty = 100.f;
                place.writeData(file);
            }
            show.writeData(file);
        }
        vurori_end end;
        end.writeData(file);
        std::fclose(file);
    }
    std::string sheet = (dir / "bench.plist").string();
    std::vector<vuRoriNode*> nodes;
    for (int i = 0; i < 1000; ++i) {
        vuRoriNode* node = vuRoriNode::create(path.c_str(), i, sheet.c_str());
        if (!node) {
            state.SkipWithError("node creation failed");
            return;
        }
        // This reference is held until the release() after the timed loop. onEnter() is called by
        // hand because the node is given no parent here.
        node->retain();
        node->onEnter();
        node->playSection("loop");
        nodes.push_back(node);
    }
    for (auto _ : state) {
        for (vuRoriNode* node : nodes) {
            node->update(1.f / 60.f);
            // Restarting keeps all 1,000 nodes busy; without it, passes after the section's 30
            // frames would time stopped nodes.
            if (!node->isPlaying())
                node->playSection("loop");
            // The batch refresh that drawing starts with: plain and anim quads into the atlas.
            for (engine::Ref* child : *node->getChildren())
                static_cast<engine::Sprite*>(child)->updateTransform();
        }
    }
    state.counters["nodes"] = 1000;
    for (vuRoriNode* node : nodes) {
        node->onExit();
        node->release();
    }
    // The pool is drained first, so that references still waiting there are gone before
    // removeAllUnusing() looks for what is no longer used.
    engine::PoolManager::instance().currentPool().clear();
    vuRoriNode::removeAllUnusing();
    // The view goes while the surface it was given still exists, since the unique_ptr frees that
    // on return.
    engine::GLView::destroyInstance();
}
BENCHMARK(BM_ThousandNodesOneFrame)->Unit(benchmark::kMillisecond);

// The destructor runs at normal program exit and removes the whole folder; a crash leaves it
// behind.
struct Cleanup {
    ~Cleanup() { fs::remove_all(benchFolder()); }
} cleanup;

} // namespace
