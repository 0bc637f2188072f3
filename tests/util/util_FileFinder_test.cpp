/*
 * Checks util_FileFinder against a small real folder: listing entries, looking up a single path,
 * reading file times and telling files from folders. A finder is first pointed at a path with
 * FindFirst and then describes that path itself; FindNext moves it on to the entries when the path
 * is a folder. The last two tests use static helpers that work on strings and lists and need no
 * files.
 */
#include "util/util_FileFinder.h"

#include "support/TempFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class util_FileFinder_disk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an empty root the paths below would become "/a.txt" and the like, at the top of the
        // file system.
        ASSERT_FALSE(m_root.empty());
        std::ofstream(m_root + "/a.txt") << "12345";
        std::ofstream(m_root + "/b.bin") << std::string(1000, 'x');
        fs::create_directory(m_root + "/sub");
    }
    testsupport::TempFolder m_folder { "courtside-util-finder" };
    // Initialised from m_folder, so it must stay declared after it.
    const std::string m_root = m_folder.str();
};

// Joins the two 32-bit halves of a file time into milliseconds. The high half is widened before
// the shift, as shifting a 32-bit value by 32 is undefined. For example, 1388883787000 is stored
// as high 323 and low 1609350392.
uint64_t ms(const _XFILETIME& t)
{
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

TEST_F(util_FileFinder_disk, ListsEveryEntryButTheDots)
{
    util_FileFinder finder;
    ASSERT_TRUE(finder.FindFirst(m_root.c_str()));
    // Still describes the folder passed in; no entry has been read yet.
    EXPECT_TRUE(finder.IsDirectory());
    // Keyed by name because the file system returns entries in no fixed order.
    std::map<std::string, std::pair<bool, uint32_t>> seen;
    while (finder.FindNext())
        seen[finder.GetName()] = { finder.IsDirectory(), finder.GetSizeLow() };
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.count("."), 0u);
    EXPECT_EQ(seen.count(".."), 0u);
    EXPECT_EQ(seen["a.txt"], std::make_pair(false, 5u));
    EXPECT_EQ(seen["b.bin"], std::make_pair(false, 1000u));
    // The size of a folder depends on the file system, so only the flag is compared.
    EXPECT_TRUE(seen["sub"].first);
    // The end of the listing is lasting: further calls keep returning false, also after Close.
    EXPECT_FALSE(finder.FindNext());
    finder.Close();
    EXPECT_FALSE(finder.FindNext());

    // An empty folder lists nothing.
    ASSERT_TRUE(finder.FindFirst((m_root + "/sub").c_str()));
    EXPECT_FALSE(finder.FindNext());
}

TEST_F(util_FileFinder_disk, FindFirstOfAFileOrOfNothing)
{
    util_FileFinder finder;
    std::string file = m_root + "/b.bin";
    ASSERT_TRUE(finder.FindFirst(file.c_str()));
    EXPECT_FALSE(finder.IsDirectory());
    // For a single file the name is the whole path as given, whereas entries of a listing carry
    // the bare name.
    EXPECT_EQ(std::string(finder.GetName()), file);
    EXPECT_EQ(finder.GetSizeLow(), 1000u);
    EXPECT_EQ(finder.GetSizeHigh(), 0u);
    EXPECT_FALSE(finder.FindNext());

    EXPECT_FALSE(finder.FindFirst(nullptr));
    EXPECT_FALSE(finder.FindFirst(""));
    EXPECT_FALSE(finder.FindFirst((m_root + "/none").c_str()));
    EXPECT_FALSE(finder.FindFirst("/dev/null")); // neither file nor folder

    // A name longer than the record holds is cut, not overrun.
    std::string longName(200, 'q');
    std::string deep = m_root + "/" + longName;
    fs::create_directory(deep);
    std::string longFile = deep + "/" + longName;
    std::ofstream(longFile) << "z";
    ASSERT_TRUE(finder.FindFirst(longFile.c_str()));
    // The beginning is kept, and one place of kNameSize goes to the terminating zero.
    EXPECT_EQ(std::string(finder.GetName()), longFile.substr(0, util_FileFinder::kNameSize - 1));
}

TEST_F(util_FileFinder_disk, FileTimesReachTheTimeObject)
{
    std::string file = m_root + "/a.txt";
    timespec times[2];
    times[0].tv_sec = 1388883787; // access
    times[0].tv_nsec = 0;
    times[1].tv_sec = 1300000000; // modification
    times[1].tv_nsec = 0;
    // Sets both times to known, different values, so that a mix-up of access and modification time
    // shows.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    util_FileFinder finder;
    ASSERT_TRUE(finder.FindFirst(file.c_str()));
    EXPECT_EQ(ms(finder.GetLastAccessTime()), 1388883787000u);
    EXPECT_EQ(ms(finder.GetLastWriteTime()), 1300000000000u);
    // The creation time reported is the modification time.
    EXPECT_EQ(ms(finder.GetCreationTime()), 1300000000000u);

    // Type 1 selects the access time; 2, 0 and the unknown 7 give the modification time. The
    // results are in seconds, unlike the milliseconds above.
    const struct {
        unsigned char type;
        int64_t when;
    } cases[] = { { 1, 1388883787 }, { 2, 1300000000 }, { 0, 1300000000 }, { 7, 1300000000 } };
    for (const auto& c : cases) {
        util_time t;
        EXPECT_TRUE(finder.GetFileTime(file.c_str(), t, c.type));
        EXPECT_EQ(t.GetWhen(), c.when) << int(c.type);
    }
    util_time untouched;
    // A marker value: a failed lookup must leave the caller's time as it was.
    untouched.SetWhen(42);
    EXPECT_FALSE(finder.GetFileTime((m_root + "/none").c_str(), untouched, 1));
    EXPECT_EQ(untouched.GetWhen(), 42);
}

TEST_F(util_FileFinder_disk, GetType)
{
    // 1 is a file, 2 a folder, and 0 a path that is empty or does not exist.
    const struct {
        std::string path;
        int type;
    } cases[] = { { m_root + "/a.txt", 1 }, { m_root + "/sub", 2 }, { m_root, 2 }, { m_root + "/none", 0 },
        { "", 0 } };
    for (const auto& c : cases) {
        util_string8 p(c.path.c_str());
        EXPECT_EQ(util_FileFinder::GetType(p), c.type) << c.path;
    }
}

// The name starts after the last separator, and '=' and '%' count as such: "map.tar.gz" is found
// behind "file=", and "%2F" is not decoded but leaves "2Fpack". Only the last extension is
// dropped, and a dot in first place does not start one, so ".hidden" stays whole.
TEST(util_FileFinder, GetFileNameCutsTheBaseName)
{
    const struct {
        const char* text;
        int byAmpersand;
        const char* name;
    } cases[] = {
        { "res/ui/icon.png", 0, "icon" },
        { "a.php?id=7&name=abc&x", 1, "abc" },
        { "plain", 0, "plain" },
        { "plain", 1, "plain" },
        { "c:\\games\\court.dat", 0, "court" },
        { "http://host/get?file=map.tar.gz", 0, "map.tar" },
        { "dl%2Fpack.zip", 0, "2Fpack" },
        { "dir/", 0, "" },
        { ".hidden", 0, ".hidden" },
        { "", 0, "" },
    };
    for (const auto& c : cases) {
        // The junk shows that the output is replaced even when the result is empty.
        util_string8 text(c.text), name("junk");
        util_string8& result = util_FileFinder::GetFileName(text, name, c.byAmpersand);
        EXPECT_EQ(&result, &name);
        EXPECT_STREQ(name.c_str(), c.name) << c.text;
    }
}

TEST(util_FileFinder, GetDriverListEmptiesBothLists)
{
    util_stringArray<util_string8> a, b;
    a.Add("x");
    b.Add("y");
    b.Add("z");
    util_FileFinder::GetDriverList(a, b);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(b.GetSize(), 0);
}

} // namespace
