/*
 * Resolves and reads files through the shared FileUtils instance, using real files in a temporary
 * folder. Each test starts with a new instance whose packaged resources lie under "game" and whose
 * downloaded ones lie under "writable". A test writes its files, sets the search paths and then
 * compares the path or the bytes it gets back. Lookups are cached, so the order in which files are
 * written, paths changed and names resolved decides the result.
 */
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
        // Drops the instance an earlier test may have left, so its search paths and cached lookups
        // can't affect this one. The pointer has to be fetched after this call.
        FileUtils::destroyInstance();
        m_files = FileUtils::getInstance();
        m_files->setResourceRoot(m_temp.file("game"));
        m_files->setWritablePath(m_temp.file("writable"));
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    // Outlives the instance: gtest runs TearDown before it destroys the fixture's members.
    testsupport::TempFolder m_temp;
    // Not owned, and valid only between SetUp and TearDown.
    FileUtils* m_files = nullptr;
};

TEST_F(FileUtilsTest, SearchPathsInOrderDownloadedShadowPackagedRootLast)
{
    // The writable path ends in '/', so this is ".../writable/gameRes/" and the entries below need
    // no separator of their own.
    const std::string res = m_files->getWritablePath() + "gameRes/";
    m_temp.write("game/main.lua", "root");
    m_temp.write("game/lua/main.lua", "packaged lua");
    m_temp.write("game/image/a.png", "packaged a");
    m_temp.write("game/image/b.png", "packaged b");
    m_temp.write("writable/gameRes/image/a.png", "downloaded a");
    // Entries as the host builds them: R followed directly by the sub-folder.
    m_files->setSearchPaths({ res, res + "image", res + "lua", "image", "lua/" });
    // The resource root is searched too, but it is not listed among the five entries.
    EXPECT_EQ(m_files->getSearchPaths().size(), 5u);
    // The downloaded copy wins over the packaged one because its entry stands earlier. That entry
    // has no trailing '/', yet the result has exactly one before the name.
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), res + "image/a.png");
    EXPECT_EQ(m_files->fullPathForFilename("b.png"), m_temp.file("game/image/b.png"));
    // The same name exists in the root, but "lua/" is tried before it.
    EXPECT_EQ(m_files->fullPathForFilename("main.lua"), m_temp.file("game/lua/main.lua"));
    EXPECT_EQ(m_files->getStringFromFile("a.png"), "downloaded a");

    m_files->setSearchPaths({ "image" });
    EXPECT_EQ(
        m_files->fullPathForFilename("main.lua"), m_temp.file("game/main.lua")); // the root itself, last
    // A name found nowhere comes back unchanged, so a non-empty result doesn't prove that the file
    // exists.
    EXPECT_EQ(m_files->fullPathForFilename("missing.png"), "missing.png");
    EXPECT_EQ(m_files->fullPathForFilename(""), "");
    const std::string absolute = m_temp.file("game/image/b.png");
    // An absolute name skips the search and is returned as given, whether the file exists or not.
    EXPECT_EQ(m_files->fullPathForFilename(absolute), absolute);
    EXPECT_EQ(m_files->fullPathForFilename("/no/such/file"), "/no/such/file");
}

TEST_F(FileUtilsTest, ResultsAreCachedUntilPurgedOrThePathsChange)
{
    m_temp.write("game/image/a.png", "packaged");
    m_files->setSearchPaths({ m_temp.file("writable/gameRes/image"), "image" });
    // The first entry has no a.png yet, so the packaged path is found and remembered.
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_temp.file("game/image/a.png"));
    m_temp.write("writable/gameRes/image/a.png", "downloaded");
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_temp.file("game/image/a.png")); // cached
    m_files->purgeCachedEntries();
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_temp.file("writable/gameRes/image/a.png"));
    std::filesystem::remove(m_temp.file("writable/gameRes/image/a.png"));
    // The cache still names the removed file here. Adding any path has to drop it, or the next
    // lookup would return a path that no longer exists.
    m_files->addSearchPath("other");
    EXPECT_EQ(m_files->fullPathForFilename("a.png"), m_temp.file("game/image/a.png"));
}

TEST_F(FileUtilsTest, WholeFileReadsKeepEveryByte)
{
    // The length is given because the text holds a zero byte; without it the string would end
    // after "a".
    std::string binary("a\0b\xff", 4);
    m_temp.write("game/data.bin", binary);
    std::size_t size = 0;
    engine::FileData data = m_files->getFileData("data.bin", "rb", &size);
    ASSERT_TRUE(data);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.get()), size), binary);
    // The terminator lies one byte past the reported size and isn't counted in it.
    EXPECT_EQ(data.get()[size], 0); // terminated for text callers

    unsigned long rawSize = 0;
    unsigned char* raw = m_files->getFileDataRaw("data.bin", "rb", &rawSize);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(rawSize, 4ul);
    // The caller owns the raw buffer and releases it with free, not delete[].
    std::free(raw);

    EXPECT_FALSE(m_files->getFileData("nothing.bin", "rb", &size));
    // size still held 4 from the read above, so a failed read has to reset it.
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(m_files->getFileDataRaw("nothing.bin", "rb", &rawSize), nullptr);
    EXPECT_EQ(m_files->getStringFromFile("nothing.bin"), "");

    m_temp.write("game/empty.txt", "");
    data = m_files->getFileData("empty.txt", "rb", &size);
    // An empty file gives a buffer of size 0, while a missing file gives none; the pointer, not
    // the size, tells them apart.
    EXPECT_TRUE(data);
    EXPECT_EQ(size, 0u);
}

TEST_F(FileUtilsTest, WritablePathDirectoriesAndRemoval)
{
    EXPECT_EQ(m_files->getWritablePath(), m_temp.file("writable/"));
    EXPECT_TRUE(m_files->isDirectoryExist(m_temp.file("writable")));
    const std::string deep = m_temp.file("writable/a/b/c");
    EXPECT_TRUE(m_files->createDirectory(deep));
    EXPECT_TRUE(m_files->createDirectory(deep + "/")); // existing: still true
    const std::string file = deep + "/x.txt";
    EXPECT_TRUE(m_files->writeStringToFile("hello", file));
    EXPECT_TRUE(m_files->isFileExist(file));
    EXPECT_FALSE(m_files->isFileExist(deep)); // a folder is not a file
    EXPECT_EQ(m_files->getStringFromFile(file), "hello");
    EXPECT_TRUE(m_files->removeFile(file));
    EXPECT_FALSE(m_files->isFileExist(file));
    // Writing doesn't create missing parent folders; createDirectory has to come first.
    EXPECT_FALSE(m_files->writeStringToFile("x", m_temp.file("writable/missing/dir/x.txt")));
}

TEST_F(FileUtilsTest, IsFileExistIsSafeFromAWorkerThread)
{
    m_temp.write("game/image/a.png", "x");
    // A plain bool is enough: only the worker writes it, and it is read after join.
    bool seen = false;
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            seen = m_files->isFileExist("image/a.png")
                && m_files->isFileExist(m_temp.file("game/image/a.png"));
    });
    // The paths are replaced while the worker looks names up. Its relative name is found from the
    // root, so neither the old nor the new paths change the expected answer.
    for (int i = 0; i < 200; ++i)
        m_files->setSearchPaths({ "image", "lua" });
    worker.join();
    EXPECT_TRUE(seen);
}

TEST_F(FileUtilsTest, PackageLookupServesRelativeNamesNotOnDisk)
{
    m_temp.write("game/image/disk.png", "disk");
    FileUtils::PackageLookup package;
    package.exists = [](const std::string& name) { return name == "image/packed.png"; };
    package.read = [](const std::string& name, std::vector<unsigned char>& out) {
        if (name != "image/packed.png")
            return false;
        out = { 'z', 'i', 'p' };
        return true;
    };
    m_files->setPackageLookup(package);
    m_files->setSearchPaths({ "image" });
    // A packaged match is returned as search path plus name, "image/packed.png", not as an
    // absolute path. That is also the key which exists and read compare with.
    EXPECT_EQ(m_files->fullPathForFilename("packed.png"), "image/packed.png");
    EXPECT_EQ(m_files->fullPathForFilename("disk.png"), m_temp.file("game/image/disk.png"));
    EXPECT_EQ(m_files->getStringFromFile("packed.png"), "zip");
    EXPECT_TRUE(m_files->isFileExist("image/packed.png"));
}

} // namespace
