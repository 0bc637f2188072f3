/*
 * Parses bitmap font descriptions and shares the results through a cache. A lookup resolves the
 * name to a full path, reads the file and feeds it line by line to initWithText, where the first
 * word of a line selects what is stored and the rest is split into key and value strings. Lines
 * with other tags are ignored. Glyphs and kerning pairs land in maps that the label code can query
 * by character code.
 */
#include "engine/label/BMFontConfiguration.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <cstdlib>
#include <sstream>

namespace engine {

namespace {

// Allocated once and never destroyed, so the cache can still be reached while other static objects
// are being destroyed.
std::map<std::string, BMFontConfiguration*>& cache()
{
    static auto* s_entries = new std::map<std::string, BMFontConfiguration*>();
    return *s_entries;
}

// key=value pairs of one line; values may be quoted.
std::map<std::string, std::string> fields(const std::string& line)
{
    std::map<std::string, std::string> out;
    std::size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && line[i] == ' ')
            ++i;
        std::size_t keyStart = i;
        while (i < n && line[i] != '=' && line[i] != ' ')
            ++i;
        std::string key = line.substr(keyStart, i - keyStart);
        // A word without an equals sign is dropped and scanning goes on after it; trailing spaces
        // end up here too, with an empty key.
        if (i >= n || line[i] != '=')
            continue;
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            std::size_t end = line.find('"', i + 1);
            // A missing closing quote makes the value run to the end of the line. The index then
            // ends up past n, which the loop condition allows for.
            if (end == std::string::npos)
                end = n;
            value = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            std::size_t start = i;
            while (i < n && line[i] != ' ')
                ++i;
            value = line.substr(start, i - start);
        }
        out[key] = value;
    }
    return out;
}

// A missing key and text that does not start with a number both read as 0, so a caller cannot tell
// them from a real 0.
int number(const std::map<std::string, std::string>& f, const char* key)
{
    auto it = f.find(key);
    return it == f.end() ? 0 : static_cast<int>(std::strtol(it->second.c_str(), nullptr, 10));
}

} // namespace

// The caller gets a borrowed pointer and must retain it to keep it beyond purgeCache(). Failures
// are not cached, so the next request tries the file again.
BMFontConfiguration* BMFontConfiguration::configurationForFile(const std::string& fntFile)
{
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fntFile);
    auto it = cache().find(fullPath);
    if (it != cache().end())
        return it->second;
    auto* config = new BMFontConfiguration();
    if (!config->initWithFile(fullPath)) {
        log("LabelBMFont: cannot load font %s", fntFile.c_str());
        config->release();
        return nullptr;
    }
    cache()[fullPath] = config; // the cache keeps the creation reference
    return config;
}

void BMFontConfiguration::purgeCache()
{
    // The entries are moved to a local map first, so the cache is already empty and usable while
    // the configurations are released. The explicit clear is needed because a moved-from map is
    // only guaranteed to be in a valid state, not an empty one.
    auto entries = std::move(cache());
    cache().clear();
    for (auto& [path, config] : entries)
        config->release();
}

bool BMFontConfiguration::initWithFile(const std::string& fullPath)
{
    std::string text = FileUtils::getInstance()->getStringFromFile(fullPath);
    if (text.empty())
        return false;
    // The folder keeps its trailing slash so that a page name can be appended directly:
    // "fonts/a.fnt" gives "fonts/".
    auto slash = fullPath.find_last_of('/');
    return initWithText(text, slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1));
}

bool BMFontConfiguration::initWithText(const std::string& text, const std::string& folder)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits at the line feed only, so files with Windows line endings leave a
        // carriage return that would otherwise stick to the last value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // For a line without a space, find returns npos and the whole line becomes the tag.
        std::string tag = line.substr(0, line.find(' '));
        auto f = fields(line.substr(tag.size()));
        if (tag == "common") {
            m_lineHeight = number(f, "lineHeight");
            m_base = number(f, "base");
        } else if (tag == "page") {
            if (number(f, "id") == 0 && f.count("file")) {
                const std::string& file = f["file"];
                m_atlasFile = FileUtils::isAbsolutePath(file) ? file : folder + file;
            }
        } else if (tag == "char") {
            // Glyphs on other pages are skipped because their rectangles refer to an image that is
            // not loaded.
            if (number(f, "page") != 0)
                continue;
            Glyph g;
            g.rect = Rect(static_cast<float>(number(f, "x")), static_cast<float>(number(f, "y")),
                static_cast<float>(number(f, "width")), static_cast<float>(number(f, "height")));
            g.xOffset = number(f, "xoffset");
            g.yOffset = number(f, "yoffset");
            g.xAdvance = number(f, "xadvance");
            auto id = static_cast<long>(std::strtol(f["id"].c_str(), nullptr, 10));
            // The check comes before the cast, which would turn a negative id into a large
            // character code. If an id occurs twice, the later line wins.
            if (id >= 0)
                m_glyphs[static_cast<char32_t>(id)] = g;
        } else if (tag == "kerning") {
            long first = std::strtol(f["first"].c_str(), nullptr, 10);
            long second = std::strtol(f["second"].c_str(), nullptr, 10);
            if (first >= 0 && second >= 0)
                m_kerning[{ static_cast<char32_t>(first), static_cast<char32_t>(second) }]
                    = number(f, "amount");
        }
    }
    // Without a page image the glyph rectangles have nothing to refer to, so the font counts as
    // failed even if glyphs were read.
    return !m_atlasFile.empty();
}

// The pointer refers into the map and lasts only as long as this configuration; null means the
// font has no such glyph.
const BMFontConfiguration::Glyph* BMFontConfiguration::glyphFor(char32_t code) const
{
    auto it = m_glyphs.find(code);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int BMFontConfiguration::kerning(char32_t first, char32_t second) const
{
    // The pair is ordered: an amount stored for A followed by V says nothing about V followed by
    // A. Pairs not listed need no adjustment.
    auto it = m_kerning.find({ first, second });
    return it == m_kerning.end() ? 0 : it->second;
}

} // namespace engine
