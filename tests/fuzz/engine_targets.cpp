/*
 * Feeds arbitrary bytes to the engine's sprite sheet and bitmap font parsers and uses what they
 * produce. Each target silences the log, parses, touches the result if there is one, then releases
 * its objects and clears the autorelease pool so that repeated runs do not pile up memory.
 */
#include "fuzz/FuzzTargets.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Log.h"
#include "engine/label/BMFontConfiguration.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprite/PropertyList.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/sprite/SpriteFrameCache.h"

#include <string>

namespace fuzz {

namespace {

// The static's initialiser runs on the first call only, so later inputs pay nothing for it.
void quiet()
{
    static bool s_once = [] {
        engine::setLogToStderr(false);
        return true;
    }();
    (void)s_once;
}

} // namespace

int propertyListSheet(const std::uint8_t* data, std::size_t size)
{
    quiet();
    // The sheet's frames are read against a texture without pixels: the parse is what
    // is under test, not the drawing.
    engine::Dictionary* dict
        = engine::dictionaryWithPropertyListData(reinterpret_cast<const char*>(data), size);
    if (dict) {
        auto* texture = new engine::Texture2D();
        engine::SpriteFrameCache& cache = engine::SpriteFrameCache::getInstance();
        cache.addSpriteFramesWithDictionary(dict, texture);
        // Empties the shared cache so no frame from this input is met by the next, and does so
        // before the texture is released.
        cache.removeSpriteFrames();
        texture->release();
    }
    engine::PoolManager::instance().currentPool().clear();
    return 0;
}

int bitmapFont(const std::uint8_t* data, std::size_t size)
{
    quiet();
    auto* config = new engine::BMFontConfiguration();
    // The copy carries its own length, since the input need not end in a zero byte.
    if (config->initWithText(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent/")) {
        // Besides ordinary characters this looks up code 0, a control character and U+FFFD. A
        // glyph may be absent, so the pointer is tested, while kerning is asked for either way.
        for (char32_t code : { U'A', U' ', U'\0', U'\x7f', U'\xFFFD' }) {
            if (const auto* glyph = config->glyphFor(code))
                (void)glyph->xAdvance;
            (void)config->kerning(code, U'A');
        }
    }
    // Reached after a failed parse too, so rejected input leaks nothing.
    config->release();
    engine::PoolManager::instance().currentPool().clear();
    return 0;
}

} // namespace fuzz
