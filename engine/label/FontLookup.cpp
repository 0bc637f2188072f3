/*
 * Turns a label's font name into a font file and a face index. findFontFace looks in a
 * process-wide cache first, then sends names with a font-file extension to FileUtils and other
 * names to fontconfig, as a pattern built by patternForFaceName and resolved by match.
 * findCjkFallbackFace runs match once on a fixed pattern and keeps its own result. Both go through
 * initFontconfig, which has to succeed before a pattern is built.
 */
#include "engine/label/FontLookup.h"

#include "engine/platform/FileUtils.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace engine {

namespace {

// Only text is lower-cased, so suffix must be given in lower case: "A.TTF" ends with ".ttf", but
// nothing ends with ".TTF".
bool endsWith(const std::string& text, const std::string& suffix)
{
    if (text.size() < suffix.size())
        return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool isFontFileName(const std::string& name)
{
    return endsWith(name, ".ttf") || endsWith(name, ".otf") || endsWith(name, ".ttc");
}

FontFaceLocation match(FcPattern* pattern)
{
    FontFaceLocation location;
    // FcFontMatch expects both substitutions to have been made: the configuration's rules first,
    // then defaults for what is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    if (found) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file) {
            // The string belongs to found, so it is copied before that pattern is destroyed.
            location.file = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch)
                location.index = index;
        }
        FcPatternDestroy(found);
    }
    return location;
}

// "Arial-BoldMT" → family "Arial", bold; "Helvetica-Oblique" → italic. PostScript
// suffixes such as "MT" and "PS" carry no style.
FcPattern* patternForFaceName(const std::string& name)
{
    if (name.find(':') != std::string::npos)
        return FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    std::string family = name, style;
    auto dash = name.find('-');
    // Only the first dash splits, and a leading one stays in the family: "A-B-Bold" gives family
    // "A" and style "B-Bold".
    if (dash != std::string::npos && dash > 0) {
        family = name.substr(0, dash);
        style = name.substr(dash + 1);
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    std::string lower = style;
    std::transform(
        lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("bold") != std::string::npos || lower.find("black") != std::string::npos)
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (lower.find("italic") != std::string::npos || lower.find("oblique") != std::string::npos)
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    return pattern;
}

// fontconfig keeps its configuration until FcFini; freeing it at exit keeps leak checkers
// quiet about the library's own allocations.
bool initFontconfig()
{
    // The initialiser runs once, so a failed FcInit is remembered too and not tried again.
    static bool s_ready = [] {
        if (!FcInit())
            return false;
        std::atexit(FcFini);
        return true;
    }();
    return s_ready;
}

std::map<std::string, FontFaceLocation>& cache()
{
    static auto* s_entries = new std::map<std::string, FontFaceLocation>();
    return *s_entries;
}

} // namespace

FontFaceLocation findFontFace(const std::string& fontName)
{
    auto it = cache().find(fontName);
    if (it != cache().end())
        return it->second;
    FontFaceLocation location;
    if (isFontFileName(fontName)) {
        FileUtils* files = FileUtils::getInstance();
        std::string path = files->fullPathForFilename(fontName);
        if (files->isFileExist(path))
            location.file = path;
        // A missing file is not cached: it may be downloaded later.
        if (!location.valid())
            return location;
    } else if (initFontconfig()) {
        // An empty name asks for the generic sans-serif but is cached under the empty name. The
        // pattern is null when FcNameParse cannot read the name.
        FcPattern* pattern = patternForFaceName(fontName.empty() ? std::string("sans-serif") : fontName);
        if (pattern) {
            location = match(pattern);
            FcPatternDestroy(pattern);
        }
    }
    // A face name that gave no match is stored as an invalid location, so later calls do not
    // search again.
    cache()[fontName] = location;
    return location;
}

FontFaceLocation findCjkFallbackFace()
{
    static FontFaceLocation s_fallback;
    static bool s_searched = false;
    if (s_searched)
        return s_fallback;
    // Set before the work starts, so a failed search is final as well and later calls get the
    // invalid location.
    s_searched = true;
    if (!initFontconfig())
        return s_fallback;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("Noto Sans CJK SC"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    s_fallback = match(pattern);
    FcPatternDestroy(pattern);
    return s_fallback;
}

} // namespace engine
