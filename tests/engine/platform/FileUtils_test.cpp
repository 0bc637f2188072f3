#include "support/TempFolder.h"

#include "engine/platform/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using engine::FileUtils;

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::destroyInstance();
        files = FileUtils::getInstance();
        files->setResourceRoot(temp.file("game"));
        files->setWritablePath(temp.file("writable"));
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    testsupport::TempFolder temp;
    FileUtils* files = nullptr;
};

TEST_F(FileUtilsTest, SearchPathsInOrderDownloadedShadowPackagedRootLast)
{
    const std::string res = files->getWritablePath() + "gameRes/";
    temp.write("game/main.lua", "root");
    temp.write("game/lua/main.lua", "packaged lua");
    temp.write("game/image/a.png", "packaged a");
    temp.write("game/image/b.png", "packaged b");
    temp.write("writable/gameRes/image/a.png", "downloaded a");
    // Entries as the host builds them: R followed directly by the sub-folder.
    files->setSearchPaths({ res, res + "image", res + "lua", "image", "lua/" });
    EXPECT_EQ(files->getSearchPaths().size(), 5u);
    EXPECT_EQ(files->fullPathForFilename("a.png"), res + "image/a.png");
    EXPECT_EQ(files->fullPathForFilename("b.png"), temp.file("game/image/b.png"));
    EXPECT_EQ(files->fullPathForFilename("main.lua"), temp.file("game/lua/main.lua"));
    EXPECT_EQ(files->getStringFromFile("a.png"), "downloaded a");

    files->setSearchPaths({ "image" });
    EXPECT_EQ(files->fullPathForFilename("main.lua"), temp.file("game/main.lua")); // the root itself, last
    EXPECT_EQ(files->fullPathForFilename("missing.png"), "missing.png");
    EXPECT_EQ(files->fullPathForFilename(""), "");
    const std::string absolute = temp.file("game/image/b.png");
    EXPECT_EQ(files->fullPathForFilename(absolute), absolute);
    EXPECT_EQ(files->fullPathForFilename("/no/such/file"), "/no/such/file");
}

TEST_F(FileUtilsTest, ResultsAreCachedUntilPurgedOrThePathsChange)
{
    temp.write("game/image/a.png", "packaged");
    files->setSearchPaths({ temp.file("writable/gameRes/image"), "image" });
    EXPECT_EQ(files->fullPathForFilename("a.png"), temp.file("game/image/a.png"));
    temp.write("writable/gameRes/image/a.png", "downloaded");
    EXPECT_EQ(files->fullPathForFilename("a.png"), temp.file("game/image/a.png")); // cached
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("a.png"), temp.file("writable/gameRes/image/a.png"));
    std::filesystem::remove(temp.file("writable/gameRes/image/a.png"));
    files->addSearchPath("other");
    EXPECT_EQ(files->fullPathForFilename("a.png"), temp.file("game/image/a.png"));
}

TEST_F(FileUtilsTest, WholeFileReadsKeepEveryByte)
{
    std::string binary("a\0b\xff", 4);
    temp.write("game/data.bin", binary);
    std::size_t size = 0;
    engine::FileData data = files->getFileData("data.bin", "rb", &size);
    ASSERT_TRUE(data);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size), binary);
    EXPECT_EQ(data.get()[size], 0); // terminated for text callers

    unsigned long rawSize = 0;
    unsigned char* raw = files->getFileDataRaw("data.bin", "rb", &rawSize);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(rawSize, 4ul);
    std::free(raw);

    EXPECT_FALSE(files->getFileData("nothing.bin", "rb", &size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(files->getFileDataRaw("nothing.bin", "rb", &rawSize), nullptr);
    EXPECT_EQ(files->getStringFromFile("nothing.bin"), "");

    temp.write("game/empty.txt", "");
    data = files->getFileData("empty.txt", "rb", &size);
    EXPECT_TRUE(data);
    EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, WritablePathDirectoriesAndRemoval)
{
    EXPECT_EQ(files->getWritablePath(), temp.file("writable/"));
    EXPECT_TRUE(files->isDirectoryExist(temp.file("writable")));
    const std::string deep = temp.file("writable/a/b/c");
    EXPECT_TRUE(files->createDirectory(deep));
    EXPECT_TRUE(files->createDirectory(deep + "/")); // existing: still true
    const std::string file = deep + "/x.txt";
    EXPECT_TRUE(files->writeStringToFile("hello", file));
    EXPECT_TRUE(files->isFileExist(file));
    EXPECT_FALSE(files->isFileExist(deep)); // a folder is not a file
    EXPECT_EQ(files->getStringFromFile(file), "hello");
    EXPECT_TRUE(files->removeFile(file));
    EXPECT_FALSE(files->isFileExist(file));
    EXPECT_FALSE(files->writeStringToFile("x", temp.file("writable/missing/dir/x.txt")));
}

TEST_F(FileUtilsTest, IsFileExistIsSafeFromAWorkerThread)
{
    temp.write("game/image/a.png", "x");
    bool seen = false;
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            seen = files->isFileExist("image/a.png") && files->isFileExist(temp.file("game/image/a.png"));
    });
    for (int i = 0; i < 200; ++i)
        files->setSearchPaths({ "image", "lua" });
    worker.join();
    EXPECT_TRUE(seen);
}

TEST_F(FileUtilsTest, PackageLookupServesRelativeNamesNotOnDisk)
{
    temp.write("game/image/disk.png", "disk");
    FileUtils::PackageLookup package;
    package.exists = [](const std::string& name) { return name == "image/packed.png"; };
    package.read = [](const std::string& name, std::vector<unsigned char>& out) {
        if (name != "image/packed.png")
            return false;
        out = { 'z', 'i', 'p' };
        return true;
    };
    files->setPackageLookup(package);
    files->setSearchPaths({ "image" });
    EXPECT_EQ(files->fullPathForFilename("packed.png"), "image/packed.png");
    EXPECT_EQ(files->fullPathForFilename("disk.png"), temp.file("game/image/disk.png"));
    EXPECT_EQ(files->getStringFromFile("packed.png"), "zip");
    EXPECT_TRUE(files->isFileExist("image/packed.png"));
}

} // namespace
