/*
 * Unpacks zip archives into a temporary folder with unzipArchive and compares its result code, the
 * files on disk, the listener calls and the log lines with what is expected. An archive comes from
 * the zip command, from writeArchive or from hand-written bytes, and some are then damaged in
 * place by declareEntrySize or corruptEntryData. The fixture supplies the work folder, the
 * destination, the log capture and the listener; the parameterised suites derive from it and run
 * one test body over a table of cases. Failure tests also check what must survive: entries
 * unpacked earlier, old files, and no leftover work files.
 */
#include "ext/download/ZipEntryName.h"
#include "ext/download/ZipUnpacker.h"

#include "ext/support/ArchiveMaker.h"
#include "support/LogCapture.h"
#include "support/NginxFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using download::unzipArchive;
using testsupport::ArchiveEntry;
using testsupport::readFileBytes;
using testsupport::writeArchive;
using testsupport::writeFileBytes;

namespace {

// Remembers the listener calls as text, in order.
class RecordingListener : public download::UnzipListener {
public:
    // A good run over two entries leaves "start 2", "entry 1/2", "entry 2/2", "done". The missing
    // "done" is how the tests recognise a run that stopped early.
    void unzipStarted(int count) override { events.push_back("start " + std::to_string(count)); }
    void entryUnzipped(int done, int count) override
    {
        events.push_back("entry " + std::to_string(done) + "/" + std::to_string(count));
    }
    void unzipFinished() override { events.push_back("done"); }
    std::vector<std::string> events;
};

// Lists everything under folder by relative path, with "/" after directories, so a/b.txt gives
// "a/" and "a/b.txt". The folder must exist, because the iterator throws otherwise.
std::vector<std::string> filesBelow(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
    // Directory iteration has no defined order, so the list is sorted before tests compare it with
    // a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

// A new object is built for each test, so the work folder, captured log and recorded events start
// fresh; loops inside one test share them.
class ZipUnpackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::setLogToStderr(false);
        // The trailing slash matters: tests form paths as m_dest + name without adding a
        // separator.
        m_dest = m_work.file("dest/");
    }
    // The stderr switch is not held by the fixture object, so it has to be turned back on here or
    // it would stay off for later tests.
    void TearDown() override { engine::setLogToStderr(true); }

    testsupport::TempFolder m_work { "courtside-ext" };
    testsupport::LogCapture m_logs;
    RecordingListener m_listener;
    std::string m_dest;
};

TEST_F(ZipUnpackerTest, ZipCommandTreeWithoutFolderEntriesUnpacksByteForByte)
{
    const std::string source = m_work.file("source");
    writeFileBytes(source + "/lua/main.lua", "print('hi')\n");
    writeFileBytes(source + "/image/ui/deep/icon.png", testsupport::noiseBytes(70000, 1));
    writeFileBytes(source + "/readme.txt", std::string(20000, 'r'));
    const std::string archive = m_work.file("update.zip");
    // The -D option leaves out directory entries, so the unpacker has to derive the parent folders
    // from the file names. The null pointer ends the argument list.
    const char* argv[] = { "zip", "-q", "-r", "-D", archive.c_str(), ".", nullptr };
    ASSERT_EQ(testsupport::runQuietly(argv, source), 0);

    ASSERT_EQ(unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::Ok);

    for (const char* name : { "lua/main.lua", "image/ui/deep/icon.png", "readme.txt" })
        EXPECT_EQ(readFileBytes(m_dest + name), readFileBytes(source + "/" + name)) << name;
    EXPECT_EQ(filesBelow(m_dest),
        (std::vector<std::string> { "image/", "image/ui/", "image/ui/deep/", "image/ui/deep/icon.png", "lua/",
            "lua/main.lua", "readme.txt" }));
    // The four folders created on the way are not counted; only the three entries in the archive
    // are.
    EXPECT_EQ(m_listener.events,
        (std::vector<std::string> { "start 3", "entry 1/3", "entry 2/3", "entry 3/3", "done" }));
    EXPECT_TRUE(m_logs.contains("create directory " + m_dest + "image/ui/deep"));
}

TEST_F(ZipUnpackerTest, LargeArchiveWithManyEntriesUnpacksWhole)
{
    // One entry far larger than the copy buffer, and many small ones: one progress
    // message per entry, not per block.
    const std::string source = m_work.file("source");
    std::string big(24 << 20, '\0');
    // Marks the start of each 4096-byte block with the low byte of its number, so neighbouring
    // blocks differ and a lost or repeated block shows in the comparison. The 24 MiB make 6144
    // blocks, and the marks repeat after 256 of them.
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = static_cast<char>(i >> 12);
    writeFileBytes(source + "/big.bin", big);
    for (int i = 0; i < 300; ++i)
        writeFileBytes(source + "/small/" + std::to_string(i) + ".txt", std::to_string(i * 7919));
    const std::string archive = m_work.file("large.zip");
    const char* argv[] = { "zip", "-q", "-1", "-r", "-D", archive.c_str(), ".", nullptr };
    ASSERT_EQ(testsupport::runQuietly(argv, source), 0);

    ASSERT_EQ(unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::Ok);

    // Compared inside EXPECT_TRUE so that a mismatch does not print two 24 MiB strings.
    EXPECT_TRUE(readFileBytes(m_dest + "big.bin") == big);
    EXPECT_EQ(readFileBytes(m_dest + "small/299.txt"), std::to_string(299 * 7919));
    // One big and 300 small files give 301 entry messages, plus the start and the end. Index 0
    // holds the start, so entry n sits at index n.
    EXPECT_EQ(m_listener.events.size(), 301u + 2u);
    EXPECT_EQ(m_listener.events[1], "entry 1/301");
    EXPECT_EQ(m_listener.events[301], "entry 301/301");
}

TEST_F(ZipUnpackerTest, FolderEntriesAreCreatedAndCountAsEntries)
{
    const std::string archive = m_work.file("a.zip");
    ASSERT_TRUE(
        writeArchive(archive, { { "anim/", "" }, { "anim/hero/", "" }, { "anim/hero/run.vu", "frames" } }));

    ASSERT_EQ(unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::Ok);

    EXPECT_EQ(filesBelow(m_dest), (std::vector<std::string> { "anim/", "anim/hero/", "anim/hero/run.vu" }));
    // Two folders and one file make three entry messages, between the start and the end.
    EXPECT_EQ(m_listener.events.size(), 5u);
}

TEST_F(ZipUnpackerTest, EmptyArchiveStartsWithZeroEntriesAndFinishes)
{
    const std::string archive = m_work.file("empty.zip");
    ASSERT_TRUE(writeArchive(archive, {}));

    EXPECT_EQ(unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::Ok);
    EXPECT_EQ(m_listener.events, (std::vector<std::string> { "start 0", "done" }));
    // The destination has to exist even when there is nothing to put into it.
    EXPECT_TRUE(fs::is_directory(m_dest));
}

TEST_F(ZipUnpackerTest, FolderWithoutTrailingSeparatorStillReceivesTheEntries)
{
    const std::string archive = m_work.file("a.zip");
    ASSERT_TRUE(writeArchive(archive, { { "x.txt", "x" } }));
    const std::string folder = m_work.file("plain");

    ASSERT_EQ(unzipArchive(archive.c_str(), folder.c_str(), false, nullptr), UnzipResult::Ok);
    EXPECT_EQ(readFileBytes(folder + "/x.txt"), "x");
    // This is where the entry would land if folder and name were joined without a separator.
    EXPECT_FALSE(fs::exists(m_work.file("plainx.txt")));
}

TEST_F(ZipUnpackerTest, ClearFirstRemovesOldContents)
{
    writeFileBytes(m_dest + "stale/old.txt", "old");
    const std::string archive = m_work.file("a.zip");
    ASSERT_TRUE(writeArchive(archive, { { "new.txt", "new" } }));

    ASSERT_EQ(unzipArchive(archive.c_str(), m_dest.c_str(), true, nullptr), UnzipResult::Ok);
    // The exact list also proves that the old subfolder is gone, not just the file in it.
    EXPECT_EQ(filesBelow(m_dest), (std::vector<std::string> { "new.txt" }));
}

TEST_F(ZipUnpackerTest, ExistingFileIsReplacedWhole)
{
    // The old file is far longer than the 7 bytes that replace it, so any tail left from it would
    // show in the comparison.
    writeFileBytes(m_dest + "config/game.json", std::string(50000, 'o'));
    const std::string archive = m_work.file("a.zip");
    ASSERT_TRUE(writeArchive(archive, { { "config/game.json", "{\"v\":2}" } }));

    ASSERT_EQ(unzipArchive(archive.c_str(), m_dest.c_str(), false, nullptr), UnzipResult::Ok);
    EXPECT_EQ(readFileBytes(m_dest + "config/game.json"), "{\"v\":2}");
    EXPECT_FALSE(fs::exists(m_dest + "config/game.json.temp"));
}

// Rewrites the uncompressed size the archive declares for its entry at index, in the
// central directory and in the entry's own header, leaving the data as it is.
void declareEntrySize(const std::string& archivePath, int index, std::uint32_t size)
{
    std::string bytes = readFileBytes(archivePath);
    // Writes v as four bytes, lowest first, which is the zip byte order: 100 becomes 64 00 00 00
    // in hex.
    auto put = [&bytes](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            bytes[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
    };
    int seenLocal = 0, seenCentral = 0;
    // Finds headers by their signatures alone, so entry data must not contain those four bytes.
    // The bound of 30 keeps both writes inside the string, the furthest ending at i + 27. Each
    // counter advances only on a match, since && skips it otherwise, and both kinds of header must
    // be in the same order for index to mean the same entry.
    for (std::size_t i = 0; i + 30 < bytes.size(); ++i) {
        if (bytes.compare(i, 4, std::string("PK\x03\x04", 4)) == 0 && seenLocal++ == index)
            put(i + 22, size);
        if (bytes.compare(i, 4, std::string("PK\x01\x02", 4)) == 0 && seenCentral++ == index)
            put(i + 24, size);
    }
    writeFileBytes(archivePath, bytes);
}

// A small archive declaring more than the build's limit (2 GiB) is refused before any
// entry is written, with the archive and the sizes in the log line.
TEST_F(ZipUnpackerTest, ArchiveDeclaringMoreThanTheLimitIsRefusedBeforeWriting)
{
    ASSERT_GE(download::maxUnpackBytes(), 1024u);
    struct Case {
        const char* label;
        std::vector<std::uint32_t> declared; // per entry; 0 keeps the true size
        unsigned long long total;
    };
    // The first total is 3 GiB plus the 3 bytes of each untouched text file. In the second case no
    // single entry passes 2 GiB, only the sum does. The third sum, 12884901885, does not fit in 32
    // bits, so the logged number also proves a wider addition.
    const Case cases[] = {
        { "one entry of 3 GiB", { 0, 3221225472u, 0 }, 3221225472ull + 6 },
        { "three entries of 1 GiB", { 1073741824u, 1073741824u, 1073741824u }, 3221225472ull },
        { "the largest sizes", { 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu }, 3ull * 0xFFFFFFFFull },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string archive = m_work.file("bomb.zip");
        // Written again for each case, so sizes changed by the previous one do not carry over.
        ASSERT_TRUE(writeArchive(
            archive, { { "a.txt", "aaa" }, { "b.bin", std::string(4096, '\0') }, { "c.txt", "ccc" } }));
        for (int i = 0; i < 3; ++i)
            if (c.declared[static_cast<std::size_t>(i)] != 0)
                declareEntrySize(archive, i, c.declared[static_cast<std::size_t>(i)]);
        m_listener.events.clear();
        EXPECT_EQ(
            unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::ArchiveTooLarge);
        // is_empty throws for a missing path, so the destination must exist here although the
        // archive was refused.
        EXPECT_TRUE(fs::is_empty(m_dest));
        EXPECT_TRUE(m_listener.events.empty());
        // The captured log still holds the lines of earlier cases, but each case has a different
        // total, so an old line cannot match.
        EXPECT_TRUE(m_logs.containsSubstring("refused zip file " + archive + ": its entries declare "
            + std::to_string(c.total) + " bytes, more than the " + std::to_string(download::maxUnpackBytes())
            + " allowed or the "));
    }
}

// An entry that inflates past its declared size stops at that size and fails its
// checksum: the declared total bounds what reaches the disk.
TEST_F(ZipUnpackerTest, EntryInflatingPastItsDeclaredSizeFails)
{
    const std::string archive = m_work.file("liar.zip");
    ASSERT_TRUE(
        writeArchive(archive, { { "first.txt", "first" }, { "zeros.bin", std::string(1 << 20, '\0') } }));
    // The declared total is now only 5 + 100 bytes, so the size limit lets the archive through and
    // the failure comes from reading the entry.
    declareEntrySize(archive, 1, 100);
    EXPECT_EQ(
        unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::ReadEntryFailed);
    // Neither zeros.bin nor a partly written work file may remain.
    EXPECT_EQ(filesBelow(m_dest), (std::vector<std::string> { "first.txt" }));
    EXPECT_TRUE(m_logs.containsSubstring("can not read zip file zeros.bin, error code is -"));
}

// Deflated data fails inside zlib; stored data reads fine and fails only its checksum.
// Either way the entry must not replace what was there.
struct CorruptCase {
    // Becomes the end of the test name, so it may hold only letters, digits and underscores.
    const char* label;
    bool stored;
};

class CorruptEntryTest : public ZipUnpackerTest, public ::testing::WithParamInterface<CorruptCase> { };

TEST_P(CorruptEntryTest, StopsWithReadErrorKeepsEarlierEntriesAndTheOldFile)
{
    const bool stored = GetParam().stored;
    const std::string archive = m_work.file("corrupt.zip");
    ASSERT_TRUE(writeArchive(archive,
        { { "first.txt", std::string(3000, 'a'), stored },
            { "second.bin", testsupport::noiseBytes(40000, 7), stored }, { "third.txt", "third", stored } }));
    // The index counts from zero, so this damages second.bin, leaving one good entry before it and
    // one after it.
    ASSERT_TRUE(testsupport::corruptEntryData(archive, 1));
    writeFileBytes(m_dest + "second.bin", "old version");

    EXPECT_EQ(
        unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::ReadEntryFailed);

    EXPECT_EQ(readFileBytes(m_dest + "first.txt"), std::string(3000, 'a'));
    EXPECT_EQ(readFileBytes(m_dest + "second.bin"), "old version");
    EXPECT_EQ(filesBelow(m_dest), (std::vector<std::string> { "first.txt", "second.bin" }));
    // An entry is reported only once it is unpacked: the damaged one sends nothing, and the third
    // is never reached.
    EXPECT_EQ(m_listener.events, (std::vector<std::string> { "start 3", "entry 1/3" }));
    EXPECT_TRUE(m_logs.containsSubstring("can not read zip file second.bin, error code is -"));
}

INSTANTIATE_TEST_SUITE_P(Methods, CorruptEntryTest,
    ::testing::Values(CorruptCase { "deflated", false }, CorruptCase { "stored", true }),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// Names that would land outside the unpack folder are refused before anything is written.
class UnsafeEntryTest : public ZipUnpackerTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(UnsafeEntryTest, IsRefusedAndNothingLandsOutside)
{
    const std::string name = GetParam();
    const std::string archive = m_work.file("evil.zip");
    ASSERT_TRUE(
        writeArchive(archive, { { "good.txt", "good" }, { name, "evil" }, { "after.txt", "after" } }));
    // Nested deep enough that "../evil" would become a/b/evil and "../../evil" a/evil, both still
    // inside the work folder, where the listing below would show them.
    m_dest = m_work.file("a/b/dest/");

    EXPECT_EQ(
        unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::UnsafeEntryName);

    EXPECT_TRUE(m_logs.contains("refused zip entry outside the unpack folder " + name));
    // Entries are handled in order, so the one before the bad name stays and the one after it is
    // never unpacked.
    EXPECT_EQ(readFileBytes(m_dest + "good.txt"), "good");
    EXPECT_FALSE(fs::exists(m_dest + "after.txt"));
    EXPECT_EQ(filesBelow(m_work.str()),
        (std::vector<std::string> { "a/", "a/b/", "a/b/dest/", "a/b/dest/good.txt", "evil.zip" }));
    // An absolute name would escape the work folder altogether, where the listing cannot see it.
    EXPECT_FALSE(fs::exists("/tmp/courtside-evil"));
    EXPECT_EQ(m_listener.events, (std::vector<std::string> { "start 3", "entry 1/3" }));
}

// Backslashes and drive letters must be refused on every platform, not only where they act as path
// syntax. Without a name function the tests are numbered, as these strings could not serve as test
// names.
INSTANTIATE_TEST_SUITE_P(Names, UnsafeEntryTest,
    ::testing::Values("../evil", "../../evil", "sub/../../evil", "../", "/tmp/courtside-evil", "..\\evil",
        "sub\\..\\..\\evil", "\\tmp\\courtside-evil", "C:/evil", "c:evil", ".."));

// Two dots are refused only as a whole path part, so "..hidden" and "b../c" pass. "ab:c" passes
// because two letters before the colon are no drive letter, unlike "c:evil".
TEST(ZipEntryNameTest, OrdinaryNamesThatMerelyLookOddStayAllowed)
{
    for (const char* name :
        { "a.txt", "a/b/c.txt", "..hidden", "a/..b/c", "b../c", "./x", "a\\b.txt", "dir/", "ab:c" })
        EXPECT_TRUE(download::isEntryNameInsideFolder(name)) << name;
}

// The failures below are made real for a process that may run as root (which ignores
// permissions): a path part longer than the file system allows cannot be created.
struct FailureCase {
    const char* label;
    std::vector<ArchiveEntry> entries;
    UnzipResult result;
    std::string logLine; // exact, with DEST for the unpack folder
};

// Common file systems allow 255 bytes for one path part, so 300 is too long even before a suffix
// is added.
const std::string kLong(300, 'n');

class UnzipFailureTest : public ZipUnpackerTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(UnzipFailureTest, ReportsItsCodeAndLogLine)
{
    const auto& failure = GetParam();
    const std::string archive = m_work.file("f.zip");
    ASSERT_TRUE(writeArchive(archive, failure.entries));
    // Only the Rename case uses this: the entry's data can be written to the .temp file, but a
    // file cannot be renamed over a folder.
    fs::create_directories(m_dest + "taken.txt/inner"); // a folder where a file must go

    EXPECT_EQ(unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), failure.result);

    // The cases are built before the fixture has a temporary folder, so the real path is filled in
    // here: "DESTtaken.txt.temp" becomes m_dest followed by "taken.txt.temp".
    std::string line = failure.logLine;
    if (size_t at = line.find("DEST"); at != std::string::npos)
        line.replace(at, 4, m_dest);
    EXPECT_TRUE(m_logs.contains(line)) << line;
    EXPECT_EQ(std::find(m_listener.events.begin(), m_listener.events.end(), "done"), m_listener.events.end());
    // Holds for the Rename case too, where the .temp file had already been created.
    for (const auto& name : filesBelow(m_dest))
        EXPECT_EQ(name.find(".temp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Codes, UnzipFailureTest,
    ::testing::Values(FailureCase { "FolderEntry", { { kLong + "/", "" } },
                          UnzipResult::CreateFolderEntryFailed, "can not create directory DEST" + kLong },
        FailureCase { "ParentFolder", { { kLong + "/x.txt", "x" } }, UnzipResult::CreateParentFolderFailed,
            "can not create directory DEST" + kLong },
        FailureCase { "Destination", { { kLong + ".txt", "x" } }, UnzipResult::OpenDestinationFailed,
            "can not open destination file DEST" + kLong + ".txt.temp" },
        FailureCase { "Rename", { { "taken.txt", "x" } }, UnzipResult::RenameFailed,
            "can not rename file DESTtaken.txt.temp" }),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST_F(ZipUnpackerTest, ArchiveThatIsNoArchiveCannotBeOpened)
{
    const std::string archive = m_work.file("not.zip");
    writeFileBytes(archive, "this is no zip file at all, just text that is long enough");

    EXPECT_EQ(
        unzipArchive(archive.c_str(), m_dest.c_str(), false, &m_listener), UnzipResult::OpenArchiveFailed);
    EXPECT_TRUE(m_logs.contains("can not open downloaded zip file " + archive));
    EXPECT_TRUE(m_listener.events.empty());

    // Only the end record of an empty archive, with a little more behind it.
    const std::string trailing = m_work.file("trailing.zip");
    // The record is 22 bytes, 4 of signature and 18 zeros, so it declares no entries and no
    // comment. The 4 bytes behind it are therefore unaccounted for, and the file must be refused,
    // unlike a proper empty archive.
    writeFileBytes(trailing, std::string("PK\x05\x06", 4) + std::string(18, '\0') + "junk");
    EXPECT_EQ(unzipArchive(trailing.c_str(), m_dest.c_str(), false, nullptr), UnzipResult::OpenArchiveFailed);

    const std::string missing = m_work.file("missing.zip");
    EXPECT_EQ(unzipArchive(missing.c_str(), m_dest.c_str(), false, nullptr), UnzipResult::OpenArchiveFailed);
}

} // namespace
