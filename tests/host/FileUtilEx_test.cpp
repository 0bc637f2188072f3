/*
 * Exercises recursive folder deletion and step-by-step folder creation on real temporary trees,
 * comparing the return code, what is left on disk and what was printed. Printed text is part of
 * the checked behaviour: deletion names the files and links it removes, while creation stays
 * silent unless a folder cannot be made. Deletion tests mostly go through deleteCapturing and sort
 * its lines, and the path shapes for creation come from a parameter table.
 */
#include "host/FileUtilEx.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempFolder;

namespace {

// Folder entries are listed in no fixed order, so output is compared sorted. A blank sorts before
// letters, which puts more deeply indented names first.
std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Runs the delete with standard output captured.
std::string deleteCapturing(const std::string& path, int indent, int* result)
{
    // GoogleTest allows one standard output capture at a time, so each start has to be paired with
    // the GetCapturedStdout below before another begins.
    testing::internal::CaptureStdout();
    *result = FileUtilEx::deleteDirectory(path.c_str(), indent);
    // Pushes text still held in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The working folder belongs to the whole process, so it is put back on every way out of the test;
// otherwise later tests would resolve relative paths elsewhere.
class CurrentFolderGuard {
public:
    CurrentFolderGuard()
        : m_saved(fs::current_path())
    {
    }
    ~CurrentFolderGuard() { fs::current_path(m_saved); }

private:
    fs::path m_saved;
};

} // namespace

TEST(FileUtilExDelete, RefusesNullMissingAndNonFolderPaths)
{
    TempFolder temp;
    const auto file = temp.write("plain.txt", "x");
    // Called directly because deleteCapturing takes a std::string, which cannot carry a null
    // pointer.
    EXPECT_EQ(FileUtilEx::deleteDirectory(nullptr, 0), -1);
    int result = 0;
    EXPECT_EQ(deleteCapturing((temp.path() / "missing").string(), 0, &result), "");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(deleteCapturing(file.string(), 0, &result), "");
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(fs::exists(file));
}

TEST(FileUtilExDelete, RemovesEveryLevelAndIndentsFourBlanksPerLevel)
{
    TempFolder temp;
    const auto root = temp.path() / "gameRes";
    temp.write("gameRes/top.txt", "1");
    temp.write("gameRes/image/mid.png", "2");
    temp.write("gameRes/image/font/deep.fnt", "3");
    fs::create_directories(root / "empty");

    int result = -5;
    const std::string out = deleteCapturing(root.string(), 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(temp.path()));
    // Indentation is four blanks per level below the root: deep.fnt lies two folders down and gets
    // 8. The folders image, font and empty are removed without being printed.
    EXPECT_EQ(sortedLines(out), (std::vector<std::string> { "        deep.fnt", "    mid.png", "top.txt" }));
}

TEST(FileUtilExDelete, StartsAtTheGivenIndent)
{
    TempFolder temp;
    temp.write("tree/a", "");
    temp.write("tree/sub/b", "");
    int result = -5;
    const std::string out = deleteCapturing((temp.path() / "tree").string(), 2, &result);
    EXPECT_EQ(result, 0);
    // The given indent is added to the per-level one: a gets 2 blanks, and b, one folder down,
    // gets 2 + 4 = 6.
    EXPECT_EQ(sortedLines(out), (std::vector<std::string> { "      b", "  a" }));
}

TEST(FileUtilExDelete, UnlinksSymbolicLinksWithoutFollowingThem)
{
    TempFolder temp;
    const auto keptFile = temp.write("outside/kept.txt", "keep");
    const auto root = temp.path() / "tree";
    fs::create_directories(root);
    fs::create_symlink(keptFile, root / "fileLink");
    // A walk that followed this link would delete kept.txt, which lies outside the tree. Both
    // links are expected in the output by their own names, just like files.
    fs::create_directory_symlink(temp.path() / "outside", root / "dirLink");

    int result = -5;
    const std::string out = deleteCapturing(root.string(), 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(keptFile));
    EXPECT_EQ(sortedLines(out), (std::vector<std::string> { "dirLink", "fileLink" }));
}

// The walk must not move the process's working folder: a relative path of several
// levels has to be removed, and relative paths afterwards resolve as before.
TEST(FileUtilExDelete, RelativePathsWorkAndTheWorkingFolderStays)
{
    TempFolder temp;
    temp.write("outer/inner/file.txt", "x");
    // Declared after temp, so it is destroyed first and the process has left the temporary folder
    // before temp's destructor runs.
    CurrentFolderGuard guard;
    fs::current_path(temp.path());

    int result = -5;
    const std::string out = deleteCapturing("outer/inner", 0, &result);
    EXPECT_EQ(result, 0);
    // With a single entry there is no order to settle, so the exact text is compared, line end
    // included.
    EXPECT_EQ(out, "file.txt\n");
    EXPECT_FALSE(fs::exists(temp.path() / "outer" / "inner"));
    EXPECT_TRUE(fs::exists(temp.path() / "outer"));
    EXPECT_EQ(fs::current_path(), temp.path());
}

// One path handed to createDirectory below a fresh temporary folder, with the folders that must
// exist afterwards and the paths that must not.
struct CreateCase {
    const char* sub;
    std::vector<const char*> created;
    std::vector<const char*> absent;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// CreateCase. An empty path is spelled out because it would otherwise print as nothing.
void PrintTo(const CreateCase& c, std::ostream* out)
{
    *out << (*c.sub ? c.sub : "(empty)");
}

class FileUtilExCreate : public testing::TestWithParam<CreateCase> { };

TEST_P(FileUtilExCreate, CreatesEachFolderUpToTheLastSlash)
{
    const CreateCase& c = GetParam();
    TempFolder temp;
    testing::internal::CaptureStdout();
    const int result = FileUtilEx::createDirectory(temp.str().c_str(), c.sub);
    // Success prints nothing, so the doubled slash in "x//y/" must not be reported as a failed
    // creation either.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(result, 0);
    for (const char* folder : c.created)
        EXPECT_TRUE(fs::is_directory(temp.path() / folder)) << folder;
    for (const char* folder : c.absent)
        EXPECT_FALSE(fs::exists(temp.path() / folder)) << folder;
}

// A part becomes a folder only when a slash follows it: "a/b/c" makes a and a/b, "a/b/c/" makes c
// as well, and "single" makes nothing. None of these counts as an error.
INSTANTIATE_TEST_SUITE_P(Subs, FileUtilExCreate,
    testing::Values(CreateCase { "a/b/c", { "a", "a/b" }, { "a/b/c" } },
        CreateCase { "a/b/c/", { "a", "a/b", "a/b/c" }, {} }, CreateCase { "gameRes/", { "gameRes" }, {} },
        CreateCase { "single", {}, { "single" } }, CreateCase { "", {}, {} },
        CreateCase { "x//y/", { "x", "x/y" }, {} }));

TEST(FileUtilExCreateBase, ABaseEndingInASeparatorMakesTheFolderBelowIt)
{
    TempFolder temp;
    const std::string base = temp.str() + "/";
    EXPECT_EQ(FileUtilEx::createDirectory(base.c_str(), "gameRes/"), 0);
    EXPECT_TRUE(fs::is_directory(temp.path() / "gameRes"));
}

TEST(FileUtilExCreateBase, RefusesNullArguments)
{
    TempFolder temp;
    EXPECT_EQ(FileUtilEx::createDirectory(nullptr, "a/"), -1);
    EXPECT_EQ(FileUtilEx::createDirectory(temp.str().c_str(), nullptr), -1);
    // A refused call must leave nothing behind, even when the base itself is valid.
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(FileUtilExCreateBase, LeavesExistingFoldersAsTheyAre)
{
    TempFolder temp;
    const auto kept = temp.write("a/kept.txt", "old");
    EXPECT_EQ(FileUtilEx::createDirectory(temp.str().c_str(), "a/b/"), 0);
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::is_directory(temp.path() / "a" / "b"));
}

TEST(FileUtilExCreateBase, PrintsAFailedCreationAndGoesOn)
{
    TempFolder temp;
    temp.write("blocker", "a file where a folder should go");
    testing::internal::CaptureStdout();
    const int result = FileUtilEx::createDirectory(temp.str().c_str(), "blocker/inner/");
    const std::string out = testing::internal::GetCapturedStdout();
    // A folder that cannot be made does not change the result, so here the printed line is the
    // only sign of the failure.
    EXPECT_EQ(result, 0);
    // "blocker" exists (as a file) and is skipped; the folder below it cannot be made.
    EXPECT_EQ(out, "Create directory -- " + temp.str() + "/blocker/inner -- failed. error is -1.\n");
}

// The folders hold scripts that the game runs; the process umask must stay in force so
// that they are not writable by everyone.
TEST(FileUtilExCreateBase, HonoursTheProcessUmask)
{
    TempFolder temp;
    const mode_t previous = umask(022);
    EXPECT_EQ(FileUtilEx::createDirectory(temp.str().c_str(), "gameRes/"), 0);
    // umask returns the mask it replaces, so this one call restores the old mask and shows that
    // createDirectory left 022 in force.
    EXPECT_EQ(umask(previous), 022u);
    struct stat info { };
    ASSERT_EQ(stat((temp.path() / "gameRes").c_str(), &info), 0);
    // Full permissions less the mask: 0777 without the 022 bits is 0755, so group and others
    // cannot write.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}
