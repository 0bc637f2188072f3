// The system's fuzz targets over their corpus and every crash input found so far
// (tests/data/fuzz/<name>/): each must be read without a crash.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

namespace {

TEST(FuzzReplay, SystemParsersReadTheirCorpus)
{
    const struct {
        const char* name;
        int (*body)(const std::uint8_t*, std::size_t);
    } targets[] = { { "jsonDocument", fuzz::jsonDocument }, { "httpResponseHead", fuzz::httpResponseHead },
        { "chunkedBody", fuzz::chunkedBody }, { "zipEntryName", fuzz::zipEntryName } };
    for (const auto& target : targets) {
        const auto files = fuzz::corpusFiles(target.name);
        EXPECT_GE(files.size(), 3u) << target.name;
        for (const auto& [path, bytes] : files) {
            SCOPED_TRACE(path);
            EXPECT_EQ(target.body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        }
    }
}

} // namespace
