/*
 * Creates folder chains in temporary folders and checks which folders appear, which failures are
 * reported and what the return value says. createFolderChain walks a path from a given offset and
 * makes a folder at each separator, while createFolders makes the whole path. A reporting callback
 * collects failed folders in order, which shows the difference between stopping at a failure and
 * carrying on.
 */
#include "engine/platform/Folders.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Failures = std::vector<std::pair<std::string, int>>;

// The returned callback keeps a reference to failures, so the vector must outlive each call that
// uses it.
engine::FolderFailureReport recordInto(Failures& failures)
{
    return [&failures](const std::string& folder, int result) { failures.emplace_back(folder, result); };
}

TEST(createFolderChain, MakesEachFolderUpToTheLastSlashBelowTheBase)
{
    struct Case {
        const char* relative; // below the temporary folder, which is the given base
        std::vector<const char*> made;
        std::vector<const char*> notMade;
    };
    // Only a name followed by '/' becomes a folder. With base B, "a/b/c" makes B/a and B/a/b and
    // leaves c alone, while "a/b/c/" makes all three.
    const Case cases[] = {
        { "a/b/c", { "a", "a/b" }, { "a/b/c" } }, // the last name is a file name
        { "a/b/c/", { "a", "a/b", "a/b/c" }, {} },
        { "/a/", { "a" }, {} }, // a doubled separator after the base
        { "plain", {}, { "plain" } },
    };
    for (const Case& c : cases) {
        testsupport::TempFolder temp;
        SCOPED_TRACE(c.relative);
        const std::string base = temp.str();
        // The offset is the length of the base, so the walk begins at the separator right after
        // it.
        EXPECT_TRUE(engine::createFolderChain(
            base + "/" + c.relative, base.size(), 0755, engine::FolderFailure::Stop));
        for (const char* folder : c.made)
            EXPECT_TRUE(fs::is_directory(temp.path() / folder)) << folder;
        for (const char* folder : c.notMade)
            EXPECT_FALSE(fs::exists(temp.path() / folder)) << folder;
    }
}

TEST(createFolderChain, NeverMakesTheBaseAndLeavesExistingFoldersAlone)
{
    testsupport::TempFolder temp;
    const std::string missingBase = temp.str() + "/missing";
    Failures failures;
    // The offset skips the missing base, so the first folder tried is "missing/a", which fails for
    // want of a parent.
    EXPECT_FALSE(engine::createFolderChain(
        missingBase + "/a/", missingBase.size(), 0755, engine::FolderFailure::CarryOn, recordInto(failures)));
    EXPECT_FALSE(fs::exists(missingBase));
    // A failed folder is reported without its trailing '/'.
    EXPECT_EQ(failures, (Failures { { missingBase + "/a", -1 } }));

    temp.write("kept/file.txt", "x");
    // Offset 0 walks the whole path from its start, so the folders that already exist on the way
    // must count as success.
    EXPECT_TRUE(engine::createFolderChain(temp.str() + "/kept/new/", 0, 0755, engine::FolderFailure::Stop));
    EXPECT_TRUE(fs::exists(temp.path() / "kept/file.txt"));
    EXPECT_TRUE(fs::is_directory(temp.path() / "kept/new"));
}

TEST(createFolderChain, AFileInTheWayStopsTheWalkOrIsPassedOver)
{
    testsupport::TempFolder temp;
    temp.write("blocker", "not a folder");
    const std::string chain = temp.str() + "/blocker/inner/deeper/";

    Failures stopped;
    EXPECT_FALSE(engine::createFolderChain(chain, 0, 0755, engine::FolderFailure::Stop, recordInto(stopped)));
    // The blocker exists but is no folder, so the walk ends there and the names below it are not
    // tried.
    EXPECT_EQ(stopped, (Failures { { temp.str() + "/blocker", -1 } }));

    // Carrying on, only the folders it tried to make are reported.
    Failures carried;
    EXPECT_FALSE(
        engine::createFolderChain(chain, 0, 0755, engine::FolderFailure::CarryOn, recordInto(carried)));
    EXPECT_EQ(carried,
        (Failures { { temp.str() + "/blocker/inner", -1 }, { temp.str() + "/blocker/inner/deeper", -1 } }));
}

TEST(createFolderChain, NewFoldersGetTheModeUnderTheUmask)
{
    testsupport::TempFolder temp;
    // A fixed umask makes the expected modes independent of the environment. It is restored before
    // the first assertion, which could leave the test early.
    const mode_t saved = ::umask(022);
    const bool made = engine::createFolderChain(temp.str() + "/open/", 0, 0777, engine::FolderFailure::Stop)
        && engine::createFolderChain(temp.str() + "/private/", 0, 0700, engine::FolderFailure::Stop);
    ::umask(saved);
    ASSERT_TRUE(made);
    struct stat info;
    ASSERT_EQ(::stat((temp.str() + "/open").c_str(), &info), 0);
    // The mask strips the file type bits. 0777 without the umask's 022 is 0755; 0700 has none of
    // those bits and stays as it is.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((temp.str() + "/private").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(createFolders, MakesTheWholePathAndSaysWhetherItIsAFolder)
{
    testsupport::TempFolder temp;
    // Unlike createFolderChain, this makes the last name too, with no '/' after it.
    EXPECT_TRUE(engine::createFolders(temp.file("x/y/z"), 0755));
    EXPECT_TRUE(fs::is_directory(temp.path() / "x/y/z"));
    EXPECT_TRUE(engine::createFolders(temp.file("x/y/z/"), 0755)); // already there
    temp.write("x/file", "");
    // The path exists, but the result is true only for a folder.
    EXPECT_FALSE(engine::createFolders(temp.file("x/file"), 0755));
    EXPECT_FALSE(engine::createFolders(temp.file("x/file/below"), 0755));
    EXPECT_FALSE(engine::createFolders("", 0755));
}

} // namespace
