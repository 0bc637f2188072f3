// Loading a 2048 x 2048 sprite sheet with its property list (decode, premultiply, upload,
// frame parsing) against decoding its PNG alone.
#include "engine/renderer/egl/EglSurface.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/TextureCache.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Writes a generated sprite sheet and its frame list to the temporary directory, then times
// decoding the PNG alone and loading the whole sheet through the sprite frame cache. Both
// benchmarks reach the files through files(), which creates them on first use and deletes them
// when the process exits normally. Only the loading benchmark needs a GL context, which it gets
// from a small off-screen surface.
constexpr int kSheet = 2048, kCell = 64;

// ok turns true only once both files are written. If the PNG fails, the constructor returns early
// without writing a property list, so callers must check ok before using the paths.
struct SheetFiles {
    std::string folder, png, plist;
    bool ok = false;

    SheetFiles()
    {
        folder = (std::filesystem::temp_directory_path() / "courtside-bench-sheet").string();
        std::filesystem::create_directories(folder);
        png = folder + "/sheet.png";
        plist = folder + "/sheet.plist";
        // Noisy cells so the PNG does not compress to nothing, as real art does not.
        std::vector<unsigned char> pixels(static_cast<std::size_t>(kSheet) * kSheet * 4);
        // The fixed seed makes the same pixels on every run, so timings can be compared between
        // runs.
        unsigned seed = 12345;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // Every fourth byte is alpha and stays at 255; the mask limits the colour bytes to 0
            // to 63.
            pixels[i] = static_cast<unsigned char>((i % 4 == 3) ? 255 : (seed >> 16) & 0x3F);
        }
        if (!engine::writePng(png, pixels.data(), kSheet, kSheet))
            return;
        std::ofstream out(plist);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
               "version=\"1.0\"><dict><key>frames</key><dict>";
        // 2048 / 64 gives 32 cells a side, so 1,024 entries. cell_3_2.png, for example, gets the
        // frame {{192,128},{64,64}}, with no rotation or trimming.
        for (int y = 0; y < kSheet / kCell; ++y)
            for (int x = 0; x < kSheet / kCell; ++x)
                out << "<key>cell_" << x << "_" << y << ".png</key><dict><key>frame</key><string>{{"
                    << x * kCell << "," << y * kCell << "},{" << kCell << "," << kCell
                    << "}}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
                       "<key>sourceSize</key><string>{"
                    << kCell << "," << kCell << "}</string></dict>";
        out << "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
               "<key>textureFileName</key><string>"
            << png << "</string></dict></dict></plist>\n";
        // A failed open or write leaves the stream in a failed state, so this one test covers the
        // whole list.
        ok = static_cast<bool>(out);
    }
    ~SheetFiles()
    {
        // With an error_code, remove_all reports file system errors instead of throwing them out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

SheetFiles& files()
{
    static SheetFiles s_files;
    return s_files;
}

void BM_DecodeSheetPngAlone(benchmark::State& state)
{
    if (!files().ok) {
        state.SkipWithError("cannot write the sheet");
        return;
    }
    for (auto _ : state) {
        // A new Image on each pass means the file is read and decoded again and the pixels are
        // freed within the time.
        engine::Image image;
        benchmark::DoNotOptimize(image.initWithImageFileThreadSafe(files().png));
    }
}
BENCHMARK(BM_DecodeSheetPngAlone)->Unit(benchmark::kMillisecond);

void BM_LoadSheetWithPropertyList(benchmark::State& state)
{
    // Nothing is drawn, so 16 x 16 is enough. The surface has to stay alive through the loop,
    // because the uploads and glFinish need its context.
    std::unique_ptr<engine::EglSurface> surface(engine::EglSurface::create(16, 16));
    if (!surface || !files().ok) {
        state.SkipWithError("no headless OpenGL ES 2 context");
        return;
    }
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::getInstance();
    for (auto _ : state) {
        frames.addSpriteFramesWithFile(files().plist);
        glFinish(); // the upload is part of loading
        state.PauseTiming();
        // Expects 32 * 32 = 1,024 frames, so a list that was only partly parsed is reported as an
        // error and not as a fast load.
        if (frames.count() != static_cast<unsigned>((kSheet / kCell) * (kSheet / kCell)))
            state.SkipWithError("frames missing");
        // Both caches are emptied off the clock; otherwise the next pass could find the frames or
        // the texture already present and skip the work being measured.
        frames.removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSheetWithPropertyList)->Unit(benchmark::kMillisecond);

} // namespace
