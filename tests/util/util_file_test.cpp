/*
 * Checks file access on disk and inside a zip package, using real files in a temporary folder. The
 * fixtures build on one another: the base offers raw read and write helpers, so results are
 * compared without going through util_file; the next zips a small package; the last makes it the
 * current one and drops it afterwards. That package is state shared by the whole process. The
 * closing test therefore starts fresh processes, where the environment decides which package is
 * opened.
 */
#include "util/util_dir.h"
#include "util/util_file.h"

#include "support/TempFolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_root.empty()); }
    std::string path(const std::string& name) const { return m_root + "/" + name; }
    void write(const std::string& name, const std::string& content) const
    {
        fs::create_directories(fs::path(path(name)).parent_path());
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // m_root is read from m_folder, so m_folder has to stay declared first: members are
    // initialised in the order of their declaration.
    testsupport::TempFolder m_folder { "courtside-util-file" };
    const std::string m_root = m_folder.str();
};

using util_file_disk = TempFolder;
using util_file_package = TempFolder;

TEST(util_file_mode, FlagsGiveTheCModeString)
{
    // The flags are bits: 1 read, 2 plus, 4 append, 8 binary, 16 write. Append wins over write, so
    // 4 | 16 gives "a". Beside write or append, the read bit adds the plus: 16 | 1 | 8 gives
    // "w+b". Bit 2 adds it to a plain read but not to a write, so 16 | 2 stays "w".
    const struct {
        unsigned char flags;
        const char* mode;
    } cases[] = {
        { 8 | 16, "wb" },
        { 1 | 2, "r+" },
        { 4 | 1, "a+" },
        { 1, "r" },
        { 1 | 8, "rb" },
        { 16, "w" },
        { 16 | 1, "w+" },
        { 4, "a" },
        { 4 | 16, "a" },
        { 1 | 2 | 8, "r+b" },
        { 16 | 1 | 8, "w+b" },
        { 16 | 2, "w" },
        { 2, "" },
        { 8, "" },
        { 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ(util_file::ModeString(c.flags).c_str(), c.mode) << int(c.flags);
}

TEST_F(util_file_disk, ModesBehaveOnRealFiles)
{
    util_file file;
    EXPECT_FALSE(file.Open(nullptr, 1));
    EXPECT_FALSE(file.Open("", 1));
    EXPECT_FALSE(file.Open(path("missing").c_str(), 1 | 2)); // r+ needs the file
    EXPECT_FALSE(file.Open(path("x").c_str(), 2)); // flags that open nothing

    write("f", "old content");
    ASSERT_TRUE(file.Open(path("f").c_str(), 8 | 16)); // wb truncates
    EXPECT_EQ(file.Write("abc", 3), 3);
    file.Close();
    EXPECT_EQ(read("f"), "abc");

    ASSERT_TRUE(file.Open(path("f").c_str(), 1 | 2)); // r+ reads and writes in place
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, 'a');
    // C requires a repositioning call when an update stream turns from reading to writing. The
    // read left the position at 1 and a move of 0 keeps it there, so Z replaces b.
    EXPECT_TRUE(file.Seek(0, 2)); // from the current position, between read and write
    EXPECT_EQ(file.Write("Z", 1), 1);
    file.Close();
    EXPECT_EQ(read("f"), "aZc");

    ASSERT_TRUE(file.Open(path("f").c_str(), 4 | 1)); // a+ appends
    EXPECT_EQ(file.Write("!", 1), 1);
    file.Close();
    EXPECT_EQ(read("f"), "aZc!");
}

TEST_F(util_file_disk, SeekTellLengthAndReadAll)
{
    write("data", "0123456789");
    util_file file;
    ASSERT_TRUE(file.Open(path("data").c_str(), 1 | 8));
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_TRUE(file.Seek(4, 0));
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_EQ(file.Tell(), 4); // the length leaves the position alone
    // Origin 1 counts from the end and origin 2 from the current position: 10 - 2 = 8 here, then 8
    // - 3 = 5 below. The usual values of SEEK_CUR and SEEK_END are the other way round, so those
    // constants can't be passed in.
    EXPECT_TRUE(file.Seek(-2, 1));
    EXPECT_EQ(file.Tell(), 8);
    EXPECT_TRUE(file.Seek(-3, 2));
    EXPECT_EQ(file.Tell(), 5);
    util_string8 all = file.ReadAll();
    EXPECT_STREQ(all.c_str(), "0123456789");
    EXPECT_EQ(file.Tell(), 5);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 5);
    EXPECT_STREQ(buffer, "56789");
    EXPECT_EQ(file.Close(), 0);

    // Without a stream every call is neutral.
    EXPECT_EQ(file.Read(buffer, 8), 0);
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_FALSE(file.Seek(0, 0));
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_TRUE(file.ReadAll().IsEmpty());
    EXPECT_EQ(file.Close(), 0);
}

TEST_F(util_file_disk, StringsRoundTripWithALengthPrefix)
{
    util_file file;
    ASSERT_TRUE(file.Open(path("s").c_str(), 16 | 8));
    // The prefix takes four bytes and counts bytes, not characters: 4 + 5 = 9, 4 + 0 = 4, and 4 +
    // 3 = 7 for one character held in three UTF-8 bytes. Together that makes the 20 bytes checked
    // below.
    util_string8 a("hello"), b(""), c("\xe4\xb8\xad");
    EXPECT_EQ(file.WriteString(a), 9);
    EXPECT_EQ(file.WriteString(b), 4);
    EXPECT_EQ(file.WriteString(c), 7);
    file.Close();
    std::string raw = read("s");
    ASSERT_EQ(raw.size(), 20u);
    uint32_t first;
    std::memcpy(&first, raw.data(), 4);
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(raw.substr(4, 5), "hello");

    ASSERT_TRUE(file.Open(path("s").c_str(), 1 | 8));
    util_string8 got("junk");
    EXPECT_EQ(file.ReadString(got), 9);
    EXPECT_EQ(got, "hello");
    EXPECT_EQ(file.ReadString(got), 4);
    EXPECT_EQ(got, "");
    EXPECT_EQ(file.ReadString(got), 7);
    EXPECT_EQ(got, "\xe4\xb8\xad");
    EXPECT_EQ(file.ReadString(got), 0); // at the end
    file.Close();

    // A damaged length reads only what the file holds.
    std::string damaged("\xff\xff\xff\x7f"
                        "abc",
        7);
    // The prefix claims 0x7fffffff bytes on a little-endian machine, but three follow, so the
    // result is 4 + 3 = 7. The literal is split because a, b and c are hex digits and would join
    // the \x7f escape.
    write("bad", damaged);
    ASSERT_TRUE(file.Open(path("bad").c_str(), 1 | 8));
    EXPECT_EQ(file.ReadString(got), 7);
    EXPECT_EQ(got, "abc");
}

TEST_F(util_file_disk, LoadTextRemoveAndFolders)
{
    write("text", "line one\nline two");
    write("empty", "");
    util_string8 text;
    EXPECT_TRUE(util_file::LoadText(path("text").c_str(), text));
    EXPECT_EQ(text, "line one\nline two");
    // An empty file counts as a failure, so the result alone does not tell it from a missing one.
    EXPECT_FALSE(util_file::LoadText(path("empty").c_str(), text));
    EXPECT_FALSE(util_file::LoadText(path("missing").c_str(), text));
    EXPECT_FALSE(util_file::LoadText(nullptr, text));

    EXPECT_TRUE(util_file::RemoveFile(path("text").c_str()));
    EXPECT_FALSE(fs::exists(path("text")));
    EXPECT_FALSE(util_file::RemoveFile(path("text").c_str()));
    EXPECT_FALSE(util_file::RemoveFile(nullptr));

    EXPECT_TRUE(util_file::CreateFolder(path("a/b/c").c_str()));
    EXPECT_TRUE(fs::is_directory(path("a/b/c")));
    write("a/b/c/deep.txt", "x");
    write("a/top.txt", "y");
    // A link inside is removed itself, never followed.
    write("outside/keep.txt", "keep");
    fs::create_directory_symlink(path("outside"), path("a/b/link"));
    EXPECT_TRUE(util_file::RemoveFolder(path("a").c_str()));
    EXPECT_FALSE(fs::exists(path("a")));
    EXPECT_EQ(read("outside/keep.txt"), "keep");
    EXPECT_FALSE(util_file::RemoveFolder(path("a").c_str()));
    EXPECT_FALSE(util_file::RemoveFolder(""));
}

TEST_F(util_file_disk, CreateDirMakesEveryMissingPart)
{
    char* old = getcwd(nullptr, 0);
    // The working directory belongs to the whole process. Until it is restored the checks are
    // EXPECTs, because a failing ASSERT would leave the test with it changed.
    ASSERT_EQ(chdir(m_root.c_str()), 0);
    EXPECT_EQ(CreateDir("a/b/c"), 0);
    bool made
        = fs::is_directory(path("a")) && fs::is_directory(path("a/b")) && fs::is_directory(path("a/b/c"));
    EXPECT_EQ(CreateDir("a/b/c/"), 0); // already there
    EXPECT_EQ(chdir(old), 0);
    std::free(old);
    EXPECT_TRUE(made);
    // New folders are open to their owner alone, mode 0700. The mask drops bits such as setgid
    // that a parent folder may pass on.
    EXPECT_EQ(fs::status(path("a/b")).permissions() & fs::perms::all, fs::perms::owner_all);

    EXPECT_EQ(CreateDir(nullptr), -1);
    write("file", "x");
    EXPECT_EQ(CreateDir(path("file/sub").c_str()), -1);
    EXPECT_EQ(CreateDir(path("file").c_str()), -1); // a file is no folder
    // The last part, 254 characters, is within the usual limit of 255 for one name. With the root
    // and the slash the path has at least 256, and it is refused.
    std::string longPath = m_root + "/" + std::string(254, 'n');
    EXPECT_EQ(CreateDir(longPath.c_str()), -1);

    char dst[64];
    translateFileName("same/name.txt", dst);
    EXPECT_STREQ(dst, "same/name.txt");
    translateFileName(nullptr, dst);
}

// A real Android-style package: files below assets/ and one outside.
class ZipFolder : public TempFolder {
protected:
    void SetUp() override
    {
        TempFolder::SetUp();
        write("pkg/assets/hello.txt", "hello from the package");
        write("pkg/assets/sub/data.bin", std::string("\x00\x01\x02zip", 6));
        write("pkg/lib/secret.so", "not an asset");
        // Zipping from inside pkg makes the entry names begin with assets/ and lib/ and not with
        // the temporary path. The archive lands beside pkg, and the zip program has to be
        // installed for the status to be 0.
        std::string command = "cd '" + path("pkg") + "' && zip -qr ../app.apk assets lib";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

class PackageFixture : public ZipFolder {
protected:
    void SetUp() override
    {
        ZipFolder::SetUp();
        ASSERT_TRUE(util_file::SetPackagePath(path("app.apk").c_str()));
    }
    void TearDown() override
    {
        // The package is held for the whole process; if it were not dropped here, later tests
        // would start with it still set.
        util_file::SetPackagePath(nullptr);
        ZipFolder::TearDown();
    }
};

using util_file_zip = PackageFixture;

TEST_F(util_file_zip, ReadsEntriesBelowAssets)
{
    util_file file;
    ASSERT_TRUE(file.Open("hello.txt", 1));
    EXPECT_TRUE(file.IsInPackage());
    char first[6] = {};
    EXPECT_EQ(file.Read(first, 5), 5);
    EXPECT_STREQ(first, "hello");
    char again[6] = {};
    EXPECT_EQ(file.Read(again, 5), 5); // every read starts at the entry's start
    EXPECT_STREQ(again, "hello");
    char whole[64] = {};
    EXPECT_EQ(file.Read(whole, 64), 22);
    EXPECT_STREQ(whole, "hello from the package");
    EXPECT_EQ(file.ReadAll(), "hello from the package");
    // A length of 0 does not mean an empty entry: this one holds 22 bytes. Code that sizes a
    // buffer by GetLength gets nothing from a package and should use ReadAll.
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_FALSE(file.Seek(0, 0));
    EXPECT_EQ(file.Close(), 0);
    EXPECT_FALSE(file.IsInPackage());

    ASSERT_TRUE(file.Open("sub/data.bin", 1 | 8));
    util_string8 data = file.ReadAll();
    ASSERT_EQ(data.GetLength(), 6);
    EXPECT_EQ(std::memcmp(data.c_str(), "\x00\x01\x02zip", 6), 0);

    // LoadText works on file-system files only.
    util_string8 text;
    EXPECT_FALSE(util_file::LoadText("hello.txt", text));
}

TEST_F(util_file_zip, MissesOutsideTheAssets)
{
    util_file file;
    // A name has to match an entry exactly. A folder can't be opened, assets/ is not part of the
    // name a caller gives, ".." is not resolved even where it would lead back inside, and case
    // counts.
    const char* misses[] = { "missing.txt", "sub", "sub/", "../lib/secret.so", "lib/secret.so",
        "assets/hello.txt", "sub/../hello.txt", "HELLO.TXT" };
    for (const char* name : misses) {
        EXPECT_FALSE(file.Open(name, 1)) << name;
        EXPECT_FALSE(file.IsInPackage()) << name;
        EXPECT_TRUE(file.ReadAll().IsEmpty()) << name;
    }
}

TEST_F(util_file_zip, NoPackageMeansNoPackagedFiles)
{
    util_file::SetPackagePath(nullptr);
    util_file file;
    EXPECT_FALSE(file.Open("hello.txt", 1));
    EXPECT_FALSE(util_file::SetPackagePath(path("pkg/assets/hello.txt").c_str())); // not a zip
    EXPECT_FALSE(file.Open("hello.txt", 1));
    EXPECT_TRUE(util_file::SetPackagePath(path("app.apk").c_str()));
    EXPECT_TRUE(file.Open("hello.txt", 1));
}

using util_file_environment = ZipFolder;

TEST_F(util_file_environment, NamesThePackageOfAFreshProcess)
{
    // The first util_file of a process opens the package the environment names; the
    // threadsafe style runs the check in a freshly started copy of this program.
    const std::string oldStyle = GTEST_FLAG_GET(death_test_style);
    // The fixture is ZipFolder and not PackageFixture, so no call sets a package and the
    // environment alone decides. The style is a flag of the whole test program and is put back at
    // the end.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("COURTSIDE_PACKAGE", path("app.apk").c_str(), 1);
    EXPECT_EXIT(
        {
            util_file file;
            std::exit(file.Open("hello.txt", 1) && file.ReadAll() == "hello from the package" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Here a failed Open is the success, so the exit codes are swapped: a missing package must
    // neither stop the process nor make entries appear.
    setenv("COURTSIDE_PACKAGE", path("missing.apk").c_str(), 1);
    EXPECT_EXIT(
        {
            util_file file;
            std::exit(file.Open("hello.txt", 1) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv("COURTSIDE_PACKAGE");
    GTEST_FLAG_SET(death_test_style, oldStyle);
}

} // namespace
