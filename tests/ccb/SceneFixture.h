#pragma once

#include "engine/director/DirectorFixture.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprite/SpriteFrameCache.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"
#include "engine/renderer/TextureCache.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ccbtest {

inline const std::string kGallery = std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery";
inline const std::string kCcbc = std::string(COURTSIDE_BINARY_DIR) + "/tools/ccbc/ccbc";

// Runs ccbc with args; its exit code (-1 when it did not exit).
inline int ccbc(const std::string& args)
{
    const int status = std::system((kCcbc + " " + args + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A running director with the gallery folder as resource root (its sheet, fonts and
// images), and a temporary folder for compiled files.
class SceneFixture : public testsupport::DirectorFixture {
protected:
    void SetUp() override
    {
        DirectorFixture::SetUp();
        if (!m_gl.ok())
            GTEST_SKIP() << "no headless OpenGL ES 2 context";
        engine::FileUtils::getInstance()->setResourceRoot(kGallery);
        engine::FileUtils::getInstance()->setSearchPaths({ m_temp.str() });
    }
    void TearDown() override
    {
        drain();
        engine::SpriteFrameCache::getInstance().removeSpriteFrames();
        engine::TextureCache::getInstance().removeAllTextures();
        engine::FileUtils::getInstance()->setSearchPaths({});
        engine::FileUtils::getInstance()->setResourceRoot("");
        DirectorFixture::TearDown();
    }

    testsupport::HeadlessGL m_gl { 640, 960 };
    testsupport::TempFolder m_temp { "courtside-scene" };
};

} // namespace ccbtest
