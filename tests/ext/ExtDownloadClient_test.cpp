/*
 * Drives the download client from Lua against a real nginx or a scripted FaultServer, and compares
 * the recorded event lines and the files left on disk with what is expected. A worker transfers
 * into savePath + ".temp" while events reach the Lua handler only as frames are pumped, so a test
 * registers its handler, queues a download and pumps before it checks anything. Whether a
 * temporary file is resumed depends on the length stored under "realFileSizeBackup", which tests
 * read or preset through the shared UserDefault. The event list grows over a whole test unless the
 * script replaces it, so waits for a second result count the first one too.
 */
#include "engine/platform/UserDefault.h"
#include "ext/DownloadRequest.h"
#include "ext/ExtDownloadClient.h"

#include "ext/support/ArchiveMaker.h"
#include "ext/support/DownloadWorld.h"
#include "support/ConnectionCounter.h"
#include "support/FaultServer.h"
#include "support/NginxFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::DownloadWorld;
using testsupport::FaultServer;
using testsupport::NginxFixture;
using testsupport::readFileBytes;
using Lines = std::vector<std::string>;

namespace {

// The broken and moved locations change only the answer to GET. A HEAD still gets the real file's
// length, so the length query succeeds and the failure falls in the transfer.
constexpr const char* kNginxLocations = R"(
    location /slow/ { alias @DOCROOT@/; limit_rate_after 16k; limit_rate 8k; }
    location /broken/ { alias @DOCROOT@/; if ($request_method = GET) { return 500 "server broke"; } }
    location /moved/ { alias @DOCROOT@/; if ($request_method = GET) { return 302 /file.bin; } }
)";

NginxFixture::Options withLocations(const char* locations)
{
    NginxFixture::Options options;
    options.locations = locations;
    return options;
}

NginxFixture::Options withHttps()
{
    NginxFixture::Options options;
    options.https = true;
    return options;
}

int storedBackupLength()
{
    // The client works on the same UserDefault instance, so a test can also preset this key to
    // make a temporary file look like the rest of an earlier run. It reads 0 when nothing was
    // stored.
    return engine::UserDefault::getInstance()->getIntegerForKey("realFileSizeBackup");
}

std::string L(long long n)
{
    return std::to_string(n);
}

// Pumping stops at the given last event, or at any error.
std::function<bool(const std::vector<std::string>&)> untilLast(const std::string& line)
{
    // The wanted line is captured by value because the returned function outlives this call.
    return [line](const std::vector<std::string>& lines) {
        // Every line is searched, not just the last, because a "downloadDone" can follow the
        // error. Both outcomes return true, so the caller still has to check which one came.
        for (const auto& l : lines)
            if (l.rfind("error ", 0) == 0)
                return true;
        return !lines.empty() && lines.back() == line;
    };
}

// Also false for names the file system refuses (too long).
bool present(const std::string& path)
{
    // The overload with an error code reports a refused name as false; the one without would throw
    // and end the test.
    std::error_code error;
    return fs::exists(path, error);
}

// Gives each test its own nginx, Lua world and unpack folder. Tests that need replies nginx cannot
// produce use FaultyServerTest instead, which sets no unpack folder.
class ExtDownloadClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a server
        // that did not start.
        ASSERT_TRUE(m_nginx.start()) << m_nginx.lastError();
        // The trailing slash matters: tests append entry names directly, as in m_unzipDir +
        // "lua/main.lua".
        m_unzipDir = m_world.folder().file("unpacked/");
        ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():setUpZipDir('" + m_unzipDir + "')"));
    }

    // A zip of a small tree made by the zip command, served by nginx under name; returns
    // the source folder of the tree.
    std::string serveArchive(
        const std::string& name, const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The folder is named after the archive, so a second call with the same name packs the
        // earlier files again unless the test removes them first.
        std::string source = m_world.folder().file("source-" + name);
        for (const auto& [path, bytes] : files)
            testsupport::writeFileBytes(source + "/" + path, bytes);
        std::string archive = m_nginx.docroot() + "/" + name;
        // Packing "." keeps the entry names relative to the tree, such as lua/main.lua. On an
        // archive that already exists zip adds to it instead of starting anew, so a test that
        // reuses a name deletes the old one. The list must end with nullptr.
        const char* argv[] = { "zip", "-q", "-r", "-X", archive.c_str(), ".", nullptr };
        // An EXPECT, since gtest's ASSERT macros can only be used in functions that return void.
        EXPECT_EQ(testsupport::runQuietly(argv, source), 0);
        return source;
    }
    long long servedSize(const std::string& name) const
    {
        return static_cast<long long>(fs::file_size(m_nginx.docroot() + "/" + name));
    }

    // Members are destroyed in reverse order, so the world goes away while its server is still
    // running.
    NginxFixture m_nginx { withLocations(kNginxLocations) };
    DownloadWorld m_world;
    std::string m_unzipDir;
};

TEST_F(ExtDownloadClientTest, SmallArchiveDeliversEveryEventInOrderAndUnpacksIt)
{
    std::string source = serveArchive("update.zip",
        { { "lua/main.lua", "print('v2')\n" }, { "image/a.png", testsupport::noiseBytes(30000, 3) } });
    const long long length = servedSize("update.zip");
    // The test creates neither "downloads" nor "deep", so the client has to make the missing
    // folders itself.
    const std::string savePath = m_world.folder().file("downloads/deep/update.zip");
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(m_nginx.url("/update.zip"), savePath));

    // Unpacking reports percent, entry count and entry number, so the third of four entries gives
    // "75 4 3". Download progress is left out of the exact comparison because its number of events
    // depends on how the bytes arrive.
    ASSERT_TRUE(m_world.pumpUntilFinished());

    // zip -r stores the two folders as entries of their own: four entries.
    EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()),
        (Lines { "state saveRealFileSizeBackup " + L(length) + " 0",
            "state downloadStart " + L(length) + " 0", "state downloadDone 0 0", "state uncompressStart 4 0",
            "uncompressProgress 25 4 1", "uncompressProgress 50 4 2", "uncompressProgress 75 4 3",
            "uncompressProgress 100 4 4", "state uncompressDone 0 0", "success success" }));
    auto progress = DownloadWorld::downloadProgress(m_world.events());
    ASSERT_FALSE(progress.empty());
    for (size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].total, length);
        // The expected percent is cut, not rounded, from the same float division: 1000 of 3000
        // bytes gives 33. An integer formula could differ by one near a whole percent.
        EXPECT_EQ(progress[i].percent,
            static_cast<int>(
                static_cast<float>(progress[i].downloaded) / static_cast<float>(length) * 100.0f));
        // The percent must rise strictly, so two events never carry the same one, however many
        // blocks the transfer takes.
        if (i > 0) {
            EXPECT_GT(progress[i].percent, progress[i - 1].percent);
        }
    }
    EXPECT_EQ(progress.back().downloaded, length);

    EXPECT_EQ(readFileBytes(m_unzipDir + "lua/main.lua"), readFileBytes(source + "/lua/main.lua"));
    EXPECT_EQ(readFileBytes(m_unzipDir + "image/a.png"), readFileBytes(source + "/image/a.png"));
    EXPECT_FALSE(fs::exists(savePath)) << "the archive is deleted once reported";
    // The temporary file was renamed to the destination, so no copy may stay behind under its
    // name.
    EXPECT_FALSE(fs::exists(savePath + ".temp"));
    EXPECT_EQ(storedBackupLength(), length);
}

TEST_F(ExtDownloadClientTest, CutDownloadResumesFromTheTemporaryFileWhenQueuedAgain)
{
    // The contents have to stay large once zipped. If the archive fitted in the first 16 KB, the
    // slow location would send it whole and nothing would be cut.
    std::string source
        = serveArchive("big.zip", { { "data/blob.bin", testsupport::noiseBytes(120000, 11) } });
    const long long length = servedSize("big.zip");
    const std::string savePath = m_world.folder().file("big.zip");
    ASSERT_TRUE(m_world.registerHandler());
    // The slow location sends 16 KB and then 8 KB a second: a one-second limit cuts it.
    ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():setTimeoutForRead(1)"));
    // About 16 KB arrive at once and some 8 KB more within the second, roughly 24 KB of an archive
    // made from 120000 bytes. That is why the partial size must lie strictly between 0 and the
    // full length.
    ASSERT_TRUE(m_world.download(m_nginx.url("/slow/big.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    EXPECT_EQ(m_world.events().back(), "error errorNetwork 0 0");
    EXPECT_TRUE(m_world.logs().contains("download res failed!"));
    EXPECT_FALSE(fs::exists(savePath)) << "a cut download never reaches the destination";
    const long long partial = static_cast<long long>(fs::file_size(savePath + ".temp"));
    ASSERT_GT(partial, 0);
    ASSERT_LT(partial, length);

    // The first request's "downloadDone" comes after its error. Without waiting for it here, it
    // could land in the new event list and take the place of the first event checked below. The
    // list already holds the error, so back() has something to return.
    ASSERT_TRUE(
        m_world.pumpUntil([](const Lines& lines) { return lines.back() == "state downloadDone 0 0"; }));
    // Replaces the list the handler records into, so that the checks below see the second attempt
    // alone, and lifts the one-second limit that would cut it as well.
    ASSERT_TRUE(m_world.lua("events = {} ExtDownloadClient:getInstance():setTimeoutForRead(60)"));
    // The URL differs from the first attempt but the save path is the same, and it is the save
    // path that leads to the temporary file.
    ASSERT_TRUE(m_world.download(m_nginx.url("/big.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());

    Lines kept = DownloadWorld::withoutDownloadProgress(m_world.events());
    ASSERT_GE(kept.size(), 2u);
    // No "saveRealFileSizeBackup" comes first, because the queried length equals the one stored by
    // the first attempt.
    EXPECT_EQ(kept.front(), "state downloadStart " + L(length) + " 0")
        << "same length: the temporary file is kept";
    EXPECT_EQ(kept.back(), "success success");
    auto progress = DownloadWorld::downloadProgress(m_world.events());
    ASSERT_FALSE(progress.empty());
    // Progress counts the bytes already on disk. With 24576 of 120200 bytes kept, the first event
    // would have to show at least 20 percent.
    EXPECT_GE(progress.front().downloaded, partial);
    EXPECT_GE(progress.front().percent,
        static_cast<int>(static_cast<float>(partial) / static_cast<float>(length) * 100.0f));
    // Equal contents after unpacking show that the resumed bytes were joined at the right place.
    EXPECT_EQ(readFileBytes(m_unzipDir + "data/blob.bin"), readFileBytes(source + "/data/blob.bin"));
}

TEST_F(ExtDownloadClientTest, ChangedServerLengthDeletesTheTemporaryFileAndStartsOver)
{
    // The contents are 90000 bytes here and 50000 later, so that the two archives differ in
    // length; the length is what tells the client that its partial file is out of date.
    std::string oldSource = serveArchive("res.zip", { { "old.txt", testsupport::noiseBytes(90000, 1) } });
    const long long oldLength = servedSize("res.zip");
    const std::string savePath = m_world.folder().file("res.zip");
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():setTimeoutForRead(1)"));
    ASSERT_TRUE(m_world.download(m_nginx.url("/slow/res.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    ASSERT_TRUE(fs::exists(savePath + ".temp"));
    // The first attempt must have stored the old length, or the second would have nothing to
    // compare the new one with.
    ASSERT_EQ(storedBackupLength(), oldLength);

    // Both removals are needed before packing again: zip would add to the old archive, and the
    // shared source folder would bring old.txt into the new one.
    fs::remove(m_nginx.docroot() + "/res.zip");
    fs::remove_all(oldSource);
    std::string source = serveArchive("res.zip", { { "new.txt", testsupport::noiseBytes(50000, 2) } });
    const long long newLength = servedSize("res.zip");
    ASSERT_NE(newLength, oldLength);
    ASSERT_TRUE(
        m_world.pumpUntil([](const Lines& lines) { return lines.back() == "state downloadDone 0 0"; }));
    ASSERT_TRUE(m_world.lua("events = {} ExtDownloadClient:getInstance():setTimeoutForRead(60)"));
    // Cleared so that the "remove file" line searched for below can only come from the second
    // attempt.
    m_world.logs().clear();
    ASSERT_TRUE(m_world.download(m_nginx.url("/res.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());

    Lines kept = DownloadWorld::withoutDownloadProgress(m_world.events());
    ASSERT_GE(kept.size(), 2u);
    // The new length is announced for storing before the download starts, so a cut in this run
    // could be resumed against the right value.
    EXPECT_EQ(kept[0], "state saveRealFileSizeBackup " + L(newLength) + " 0");
    EXPECT_EQ(kept[1], "state downloadStart " + L(newLength) + " 0");
    EXPECT_EQ(kept.back(), "success success");
    EXPECT_TRUE(m_world.logs().contains("remove file = " + savePath + ".temp"));
    EXPECT_EQ(readFileBytes(m_unzipDir + "new.txt"), readFileBytes(source + "/new.txt"));
    EXPECT_FALSE(fs::exists(m_unzipDir + "old.txt"));
    EXPECT_EQ(storedBackupLength(), newLength);
}

TEST_F(ExtDownloadClientTest, ArchiveAlreadyInPlaceIsUnpackedWithoutDownloading)
{
    std::string source = serveArchive("here.zip", { { "x.txt", "x" } });
    const long long length = servedSize("here.zip");
    const std::string savePath = m_world.folder().file("here.zip");
    // Puts the finished archive at the destination before the request is made, under its final
    // name and not as a ".temp".
    fs::copy_file(m_nginx.docroot() + "/here.zip", savePath);
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(m_nginx.url("/here.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());

    // The whole list is compared, progress included: with neither a "downloadStart" nor any
    // progress, nothing was transferred. The only entry is number 1 of 1, hence 100 percent.
    EXPECT_EQ(m_world.events(),
        (Lines { "state downloadDone 0 0", "state uncompressStart 1 0", "uncompressProgress 100 1 1",
            "state uncompressDone 0 0", "success success" }));
    EXPECT_TRUE(m_world.logs().contains("download file exist !"));
    EXPECT_EQ(readFileBytes(m_unzipDir + "x.txt"), "x");
    (void)length;
}

TEST_F(ExtDownloadClientTest, CompleteTemporaryFileIsTakenAsItIs)
{
    serveArchive("whole.zip", { { "w.txt", "whole" } });
    const long long length = servedSize("whole.zip");
    const std::string savePath = m_world.folder().file("whole.zip");
    testsupport::writeFileBytes(savePath + ".temp", readFileBytes(m_nginx.docroot() + "/whole.zip"));
    // The stored length must match the server's, otherwise the temporary file would be taken as
    // belonging to another archive and deleted.
    engine::UserDefault::getInstance()->setIntegerForKey("realFileSizeBackup", static_cast<int>(length));
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(m_nginx.url("/whole.zip"), savePath));
    // The server has nothing left to send; its refusal must not end up in the archive.
    ASSERT_TRUE(m_world.pumpUntil(untilLast("state uncompressDone 0 0")))
        << ::testing::PrintToString(m_world.events());
    // Pumping stopped short of the success because its delivery deletes the archive, so this is
    // the moment to compare it. Comparing inside EXPECT_TRUE keeps binary contents out of a
    // failure message.
    EXPECT_TRUE(readFileBytes(savePath) == readFileBytes(m_nginx.docroot() + "/whole.zip"));

    ASSERT_TRUE(m_world.pumpUntilFinished());
    EXPECT_EQ(m_world.events().front(), "state downloadStart " + L(length) + " 0");
    EXPECT_EQ(m_world.events().back(), "success success");
    EXPECT_EQ(readFileBytes(m_unzipDir + "w.txt"), "whole");
}

TEST_F(ExtDownloadClientTest, PartialFileLongerThanTheArchiveIsDroppedForAFreshStart)
{
    serveArchive("long.zip", { { "l.txt", "long" } });
    const long long length = servedSize("long.zip");
    const std::string savePath = m_world.folder().file("long.zip");
    // The 14 extra bytes make the temporary file longer than the archive while the stored length
    // still matches, so the length comparison alone does not drop it. The client asks for a range
    // that starts behind the end, and the first attempt fails.
    testsupport::writeFileBytes(
        savePath + ".temp", readFileBytes(m_nginx.docroot() + "/long.zip") + "trailing bytes");
    engine::UserDefault::getInstance()->setIntegerForKey("realFileSizeBackup", static_cast<int>(length));
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(m_nginx.url("/long.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    EXPECT_EQ(m_world.events().back(), "error errorNetwork 0 0");
    EXPECT_TRUE(m_world.logs().contains("remove file = " + savePath + ".temp"));
    // The file is already gone when the error has been delivered, so the second attempt below
    // starts from nothing.
    EXPECT_FALSE(fs::exists(savePath + ".temp"));

    ASSERT_TRUE(m_world.download(m_nginx.url("/long.zip"), savePath));
    // The list was not cleared, so the first error still counts and the second result is number 2.
    ASSERT_TRUE(m_world.pumpUntilFinished(2));
    EXPECT_EQ(m_world.events().back(), "success success");
    EXPECT_EQ(readFileBytes(m_unzipDir + "l.txt"), "long");
}

// One request's whole event list for each failure the script can see.
struct FailureCase {
    // Becomes part of the gtest name, so it may hold only letters, digits and underscores.
    const char* label;
    std::string urlPath; // below nginx; a full URL when it has a scheme
    std::string savePath; // below the test's folder, "" for none
    // False skips the length query; the download then starts with 100000000 as its total.
    bool needLength;
    Lines events; // LENGTH stands for the served file's length
};

class DownloadFailureTest : public ExtDownloadClientTest,
                            public ::testing::WithParamInterface<FailureCase> { };

TEST_P(DownloadFailureTest, ReportsTheDocumentedEvents)
{
    const auto& failure = GetParam();
    // Every case gets the same set of files and folders, whether it uses them or not, so a case
    // differs from another only in its parameters.
    m_nginx.writeFile("file.bin", testsupport::noiseBytes(5000, 5));
    m_nginx.writeFile("corrupt.zip", "PK this is not an archive at all, but long enough to be read");
    testsupport::writeFileBytes(m_world.folder().file("blocker"), "a file where a folder must go");
    // A folder at the place where the finished file should go lets the transfer succeed and the
    // final rename fail.
    fs::create_directories(m_world.folder().file("taken/inner"));
    // An empty URL must reach the client empty, so it is not put below nginx. The malformed one
    // has no "://" and goes through m_nginx.url like a path.
    std::string url = failure.urlPath.find("://") != std::string::npos || failure.urlPath.empty()
        ? failure.urlPath
        : m_nginx.url(failure.urlPath);
    // Likewise kept empty, since an empty name below the test's folder would no longer be an empty
    // save path.
    std::string savePath = failure.savePath.empty() ? "" : m_world.folder().file(failure.savePath);
    Lines expected;
    // Each line is copied because the parameter is const and the placeholder is replaced in the
    // copy.
    for (std::string line : failure.events) {
        // "state downloadStart LENGTH 0" becomes "state downloadStart 5000 0", 6 being the length
        // of the word. The value fits file.bin only; the case with corrupt.zip writes its 60 bytes
        // out.
        if (size_t at = line.find("LENGTH"); at != std::string::npos)
            line.replace(at, 6, L(5000));
        expected.push_back(line);
    }
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(url, savePath, failure.needLength));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    // The worker may post what follows the error (a "downloadDone") a little later: wait
    // until as many events as expected have come, then a few frames for any extra one.
    EXPECT_TRUE(m_world.pumpUntil([&](const Lines& events) {
        return DownloadWorld::withoutDownloadProgress(events).size() >= expected.size();
    }));
    m_world.frames(3);
    EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()), expected);
    // The "taken" case is left out because its destination is the folder made above and must still
    // exist.
    if (!savePath.empty() && failure.savePath != "taken") {
        EXPECT_FALSE(present(savePath)) << "a failed download leaves the destination untouched";
    }
}

// Longer than the 255 bytes common file systems allow for one name, so the temporary file cannot
// be created.
const std::string kLongName(300, 'n');

// The event list shows how far a request got. A failure before the transfer, such as an empty URL
// or a failed length query, gives a lone error. After "downloadStart", the error is followed by
// "downloadDone". An unpack failure comes behind "downloadDone", since the transfer itself went
// well. The 404 appears twice because skipping the length query moves it into the transfer. Only
// the case with a .zip path reports "saveRealFileSizeBackup".
INSTANTIATE_TEST_SUITE_P(Cases, DownloadFailureTest,
    ::testing::Values(FailureCase { "EmptyUrl", "", "x.bin", true, { "error errorUrl 0 0" } },
        FailureCase {
            "LengthQuery404", "/missing.bin", "x.bin", true, { "error errorDownFileNotFound 0 0" } },
        FailureCase { "Transfer404", "/missing.bin", "x.bin", false,
            { "state downloadStart 100000000 0", "error errorDownFileNotFound 0 0",
                "state downloadDone 0 0" } },
        FailureCase {
            "NothingListening", "http://127.0.0.1:1/file.bin", "x.bin", true, { "error errorNetwork 0 0" } },
        FailureCase { "MalformedUrl", "not a url at all", "x.bin", true, { "error errorNetwork 0 0" } },
        FailureCase { "EmptySavePath", "/file.bin", "", true,
            { "state downloadStart LENGTH 0", "error errorCurlInit 0 0", "state downloadDone 0 0" } },
        FailureCase { "FolderBlockedByFile", "/file.bin", "blocker/sub/x.bin", true,
            { "state downloadStart LENGTH 0", "error errorCreateDir 0 0", "state downloadDone 0 0" } },
        FailureCase { "TemporaryFileCannotBeMade", "/file.bin", kLongName, true,
            { "state downloadStart LENGTH 0", "error errorCreateFile 0 0", "state downloadDone 0 0" } },
        FailureCase { "DestinationIsAFolder", "/file.bin", "taken", true,
            { "state downloadStart LENGTH 0", "error errorRenameFileName 0 0", "state downloadDone 0 0" } },
        FailureCase { "NotAnArchive", "/corrupt.zip", "corrupt.zip", true,
            { "state saveRealFileSizeBackup 60 0", "state downloadStart 60 0", "state downloadDone 0 0",
                "error errorUncompress 1 0" } }),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST_F(ExtDownloadClientTest, ServerErrorPageNeverReplacesTheFile)
{
    m_nginx.writeFile("page.txt", "the real page");
    const std::string savePath = m_world.folder().file("page.txt");
    // A file already at the destination does not stop the download here, unlike an archive already
    // in place: the events below include a "downloadStart".
    testsupport::writeFileBytes(savePath, "the page from the last update");
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(m_nginx.url("/broken/page.txt"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    m_world.frames(3);

    // The 13 bytes are those of "the real page", as told by HEAD; the 500 comes only with the GET
    // that follows.
    EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()),
        (Lines { "state downloadStart 13 0", "error errorNetwork 0 0", "state downloadDone 0 0" }));
    EXPECT_TRUE(m_world.logs().contains("download res failed!"));
    EXPECT_EQ(readFileBytes(savePath), "the page from the last update");
}

TEST_F(ExtDownloadClientTest, ServerErrorDuringAResumeLeavesThePartialArchiveAsItWas)
{
    std::string source = serveArchive("part.zip", { { "p.bin", testsupport::noiseBytes(40000, 21) } });
    const std::string archive = readFileBytes(m_nginx.docroot() + "/part.zip");
    const std::string savePath = m_world.folder().file("part.zip");
    // The first 10000 bytes of the real archive stand in for an earlier cut download. They must be
    // a true prefix, since the last attempt continues from them.
    const std::string partial = archive.substr(0, 10000);
    testsupport::writeFileBytes(savePath + ".temp", partial);
    // Without the matching length the client would delete the partial file before the server's
    // error could be tried on it.
    engine::UserDefault::getInstance()->setIntegerForKey(
        "realFileSizeBackup", static_cast<int>(archive.size()));
    ASSERT_TRUE(m_world.registerHandler());
    // The first path answers the transfer with an error page, the second redirects to /file.bin,
    // which this test never creates. Neither answer may be added to the partial archive.
    for (const char* path : { "/broken/part.zip", "/moved/part.zip" }) {
        ASSERT_TRUE(m_world.download(m_nginx.url(path), savePath));
        // Waits for "downloadDone" and not for the error before it, so that no event of this round
        // is left to arrive in the next. The list starts empty in each round, hence the check
        // before back().
        ASSERT_TRUE(m_world.pumpUntil(
            [](const Lines& lines) { return !lines.empty() && lines.back() == "state downloadDone 0 0"; }));
        EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()).back(), "state downloadDone 0 0")
            << path;
        EXPECT_TRUE(readFileBytes(savePath + ".temp") == partial) << path;
        EXPECT_FALSE(fs::exists(savePath)) << path;
        // An old "downloadDone" left in the list would end the next round's wait at once.
        ASSERT_TRUE(m_world.lua("events = {}"));
    }

    // The partial file has survived both failures, so a working address can finish it. The
    // unpacked contents would differ if either round had added or removed a byte.
    ASSERT_TRUE(m_world.download(m_nginx.url("/part.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    EXPECT_EQ(m_world.events().back(), "success success");
    EXPECT_EQ(readFileBytes(m_unzipDir + "p.bin"), readFileBytes(source + "/p.bin"));
}

TEST_F(ExtDownloadClientTest, UnpackFailureDeletesTheArchiveAndReportsTheResult)
{
    std::string archive = m_nginx.docroot() + "/evil.zip";
    // The good entry comes first so that unpacking is under way when the second is refused.
    ASSERT_TRUE(testsupport::writeArchive(archive, { { "fine.txt", "fine" }, { "../evil", "evil" } }));
    const std::string savePath = m_world.folder().file("evil.zip");
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(m_nginx.url("/evil.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());

    Lines kept = DownloadWorld::withoutDownloadProgress(m_world.events());
    // One of two entries is done, hence 50 percent, and the error takes the place of the second
    // progress event. Its number is the unpack result, 11 here against 1 for the file that is no
    // archive.
    EXPECT_EQ(Lines(kept.end() - 3, kept.end()),
        (Lines { "state uncompressStart 2 0", "uncompressProgress 50 2 1", "error errorUncompress 11 0" }));
    EXPECT_TRUE(m_world.logs().contains("refused zip entry outside the unpack folder ../evil"));
    // Seen from "unpacked/", the name "../evil" points into the test's own folder, which is why
    // the file is looked for there.
    EXPECT_FALSE(fs::exists(m_world.folder().file("evil")));
    EXPECT_FALSE(fs::exists(savePath));
    // Entries unpacked before the failure are not taken back.
    EXPECT_EQ(readFileBytes(m_unzipDir + "fine.txt"), "fine");
}

TEST_F(ExtDownloadClientTest, NilRequestIsReported)
{
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():downloadRes(nil)"));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    // The full list is compared: a missing request gives its error alone, with no "downloadDone"
    // behind it.
    EXPECT_EQ(m_world.events(), (Lines { "error errorRequest 0 0" }));
}

TEST_F(ExtDownloadClientTest, EventsBehindASuccessWaitForTheNextDownloadRes)
{
    m_nginx.writeFile("one.txt", "first file");
    m_nginx.writeFile("two.txt", "second file");
    m_nginx.writeFile("three.txt", "third file!");
    const std::string first = m_world.folder().file("one.txt");
    const std::string second = m_world.folder().file("two.txt");
    const std::string third = m_world.folder().file("three.txt");
    // Builds a condition that counts the successes in the whole list. The list is never cleared in
    // this test, so each wait asks for one more than the last.
    auto successes = [](size_t count) {
        return [count](const Lines& lines) {
            return size_t(std::count(lines.begin(), lines.end(), "success success")) >= count;
        };
    };
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(m_nginx.url("/one.txt"), first));
    ASSERT_TRUE(m_world.download(m_nginx.url("/two.txt"), second));
    ASSERT_TRUE(m_world.pumpUntil(successes(1)));
    // The worker finishes the second request on its own; its events stay queued.
    ASSERT_TRUE(m_world.pumpUntil([&](const Lines&) { return fs::exists(second); }));
    // The second file is on disk, so its events exist; twenty frames give them every chance to
    // come through before the list is compared.
    m_world.frames(20);
    Lines expected { "state downloadStart 10 0", "state downloadDone 0 0", "success success" };
    EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()), expected);

    // The next downloadRes resumes delivery; the second success pauses it again, in
    // front of everything the third request posts.
    ASSERT_TRUE(m_world.download(m_nginx.url("/three.txt"), third));
    // The second success can show up only because the request just queued has let delivery go on.
    ASSERT_TRUE(m_world.pumpUntil(successes(2)));
    ASSERT_TRUE(m_world.pumpUntil([&](const Lines&) { return fs::exists(third); }));
    m_world.frames(20);
    // These lines belong to the second request. "second file" and "third file!" are both 11 bytes
    // long, so the third request adds the same three lines further down.
    expected.insert(
        expected.end(), { "state downloadStart 11 0", "state downloadDone 0 0", "success success" });
    EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()), expected);

    // Even a downloadRes that only reports its missing request resumes delivery.
    ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():downloadRes(nil)"));
    ASSERT_TRUE(m_world.pumpUntil(successes(3)));
    Lines all = DownloadWorld::withoutDownloadProgress(m_world.events());
    // Its error lands before or behind the third success, depending on the worker.
    EXPECT_LE(std::count(all.begin(), all.end(), "error errorRequest 0 0"), 1);
    // Taken out before the exact comparison because its place in the list is not fixed.
    all.erase(std::remove(all.begin(), all.end(), "error errorRequest 0 0"), all.end());
    expected.insert(
        expected.end(), { "state downloadStart 11 0", "state downloadDone 0 0", "success success" });
    EXPECT_EQ(all, expected);
    EXPECT_EQ(readFileBytes(first), "first file");
    EXPECT_EQ(readFileBytes(second), "second file");
    EXPECT_EQ(readFileBytes(third), "third file!");
}

TEST_F(ExtDownloadClientTest, WithoutAHandlerNothingIsStoredYetTheArchiveIsHandled)
{
    // No handler is registered in this test, so the waiting below has to go by the disk and not by
    // events.
    serveArchive("quiet.zip", { { "q.txt", "quiet" } });
    const std::string savePath = m_world.folder().file("quiet.zip");
    ASSERT_TRUE(m_world.download(m_nginx.url("/quiet.zip"), savePath));
    // Delivery without a handler drops the events, and the success still deletes the archive.
    ASSERT_TRUE(m_world.pumpUntil(
        [&](const Lines&) { return fs::exists(m_unzipDir + "q.txt") && !fs::exists(savePath); }));

    // The "saveRealFileSizeBackup" event was dropped with the others, and no length was stored.
    EXPECT_EQ(storedBackupLength(), 0);
    EXPECT_TRUE(m_world.events().empty());
}

TEST_F(ExtDownloadClientTest, HandlerRegisteredAfterTheEventsWerePostedStillGetsThem)
{
    m_nginx.writeFile("late.txt", "late");
    const std::string savePath = m_world.folder().file("late.txt");
    ASSERT_TRUE(m_world.download(m_nginx.url("/late.txt"), savePath));
    // No frame runs meanwhile, so every event is posted before there is a handler.
    auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls the disk instead of pumping, since a frame would deliver events while there is no
    // handler to take them. The steady clock keeps the limit right even if the system time
    // changes.
    while (!fs::exists(savePath) && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop also ends when its time is up, so the file is checked once more before going on.
    ASSERT_TRUE(fs::exists(savePath));
    ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():registerScriptHandler(record)"));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()),
        (Lines { "state downloadStart 4 0", "state downloadDone 0 0", "success success" }));
}

TEST_F(ExtDownloadClientTest, CollectedRequestDoesNotDisturbTheQueuedDownload)
{
    m_nginx.writeFile("gc.txt", "collected");
    const std::string savePath = m_world.folder().file("gc.txt");
    ASSERT_TRUE(m_world.registerHandler());
    // One chunk queues the request, changes its save path and then lets it be collected. The file
    // must still arrive at the first path, so the queued download depends neither on later changes
    // to the request nor on its lifetime.
    ASSERT_TRUE(m_world.lua("local r = DownloadRequest() r:setUrl('" + m_nginx.url("/gc.txt")
        + "') r:setSavePath('" + savePath
        + "') r:registerScriptTapHandler(function() end) ExtDownloadClient:getInstance():downloadRes(r) "
          "r:setSavePath('elsewhere') r = nil collectgarbage() collectgarbage()"));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    EXPECT_EQ(m_world.events().back(), "success success");
    EXPECT_EQ(readFileBytes(savePath), "collected");
}

TEST_F(ExtDownloadClientTest, TlsPeerIsVerified)
{
    // A second server beside the fixture's own, which is set up without HTTPS.
    NginxFixture tls { withHttps() };
    ASSERT_TRUE(tls.start()) << tls.lastError();
    tls.writeFile("secure.bin", "secret");
    ASSERT_TRUE(m_world.registerHandler());
    // Both the length query and the transfer refuse the self-signed certificate.
    ASSERT_TRUE(m_world.download(tls.httpsUrl("/secure.bin"), m_world.folder().file("a.bin")));
    ASSERT_TRUE(m_world.download(tls.httpsUrl("/secure.bin"), m_world.folder().file("b.bin"), false));
    // Two results are expected. An error does not pause delivery as a success does, so the second
    // request's events follow without another downloadRes.
    ASSERT_TRUE(m_world.pumpUntilFinished(2));
    m_world.frames(3);

    // The first request fails in its length query and posts the error alone. The second skips the
    // query, so its failure falls between "downloadStart" and "downloadDone".
    EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()),
        (Lines { "error errorNetwork 0 0", "state downloadStart 100000000 0", "error errorNetwork 0 0",
            "state downloadDone 0 0" }));
    EXPECT_TRUE(m_world.logs().contains("download res failed!"));
    EXPECT_FALSE(fs::exists(m_world.folder().file("b.bin")));
}

// Answers nginx will not give.
class FaultyServerTest : public ::testing::Test {
protected:
    // A test's FaultServer is local to its body, so it is gone before this world is destroyed.
    DownloadWorld m_world;
};

TEST_F(FaultyServerTest, LengthQueryWithoutContentLengthMeansNotFound)
{
    // A length of -1 leaves the Content-Length header out. The status is still 200, so only the
    // missing length can cause the error.
    FaultServer server([](const FaultServer::Request&, FaultServer::Reply& reply) {
        reply.send(FaultServer::response(200, "", -1));
    });
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(server.url("/nolength.zip"), m_world.folder().file("nolength.zip")));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    EXPECT_EQ(m_world.events(), (Lines { "error errorDownFileNotFound 0 0" }));
}

TEST_F(FaultyServerTest, ConnectionResetMidBodyKeepsThePartialTemporaryFileOnly)
{
    const std::string body = testsupport::noiseBytes(20000, 9);
    // The handler captures body by reference; body is declared before the server and so outlives
    // it.
    FaultServer server([&](const FaultServer::Request& request, FaultServer::Reply& reply) {
        if (request.method == "HEAD") {
            reply.send(FaultServer::response(200, "", static_cast<long long>(body.size())));
            return;
        }
        // Announces all 20000 bytes but sends 7000, so the client can tell that 13000 are missing
        // when the connection is reset.
        reply.send(FaultServer::response(200, body.substr(0, 7000), static_cast<long long>(body.size())));
        reply.reset();
    });
    ASSERT_TRUE(server.start());
    const std::string savePath = m_world.folder().file("cut.zip");
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(server.url("/cut.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    m_world.frames(3);

    EXPECT_EQ(DownloadWorld::withoutDownloadProgress(m_world.events()),
        (Lines { "state saveRealFileSizeBackup 20000 0", "state downloadStart 20000 0",
            "error errorNetwork 0 0", "state downloadDone 0 0" }));
    EXPECT_FALSE(fs::exists(savePath));
    // A reset may drop bytes still in flight; what arrived is kept, in order.
    ASSERT_TRUE(fs::exists(savePath + ".temp"));
    std::string partial = readFileBytes(savePath + ".temp");
    // The exact size is not fixed, so only its upper bound is tested, and the bytes are compared
    // over whatever length arrived.
    EXPECT_LE(partial.size(), 7000u);
    EXPECT_EQ(partial, body.substr(0, partial.size()));
}

TEST_F(FaultyServerTest, ResumedRequestAsksForTheMissingRangeOnly)
{
    std::string archive = m_world.folder().file("served.zip");
    ASSERT_TRUE(testsupport::writeArchive(archive, { { "r.bin", testsupport::noiseBytes(30000, 4), true } }));
    const std::string body = readFileBytes(archive);
    FaultServer server([&](const FaultServer::Request& request, FaultServer::Reply& reply) {
        if (request.method == "HEAD") {
            reply.send(FaultServer::response(200, "", static_cast<long long>(body.size())));
            return;
        }
        std::string range = request.header("range"); // "bytes=N-"
        // Dropping the 6 characters of "bytes=" leaves "12345-", where stoul stops at the dash and
        // gives 12345. A request without the header gets the file from its start.
        size_t from = range.empty() ? 0 : std::stoul(range.substr(6));
        // The last position in Content-Range counts from zero and is included. For a body of 30000
        // bytes resumed at 12345 that is "bytes 12345-29999/30000" with a Content-Length of 17655.
        std::string head
            = "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(body.size() - from)
            + "\r\nContent-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/"
            + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        reply.send(head + body.substr(from));
    });
    ASSERT_TRUE(server.start());
    const std::string savePath = m_world.folder().file("r.zip");
    testsupport::writeFileBytes(savePath + ".temp", body.substr(0, 12345));
    // Makes the queried length equal the stored one, so that the 12345 bytes written above are
    // kept and resumed.
    engine::UserDefault::getInstance()->setIntegerForKey("realFileSizeBackup", static_cast<int>(body.size()));
    std::string unzipDir = m_world.folder().file("out/");
    ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():setUpZipDir('" + unzipDir + "')"));
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(server.url("/r.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());

    // The first request is the length query and the second the transfer, so the range is looked up
    // at index 1.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].header("range"), "bytes=12345-");
    EXPECT_EQ(m_world.events().back(), "success success");
    auto progress = DownloadWorld::downloadProgress(m_world.events());
    ASSERT_FALSE(progress.empty());
    // Even the first event must count the bytes from the earlier run, not just those of this
    // transfer.
    EXPECT_GE(
        progress.front().percent, static_cast<int>(12345.0f / static_cast<float>(body.size()) * 100.0f));
    EXPECT_EQ(readFileBytes(unzipDir + "r.bin"), testsupport::noiseBytes(30000, 4));
}

TEST_F(FaultyServerTest, ServerWithoutRangesGetsAFreshStartOnTheNextAttempt)
{
    std::string archive = m_world.folder().file("served.zip");
    ASSERT_TRUE(testsupport::writeArchive(archive, { { "n.txt", "no ranges here" } }));
    const std::string body = readFileBytes(archive);
    FaultServer server([&](const FaultServer::Request& request, FaultServer::Reply& reply) {
        // Every answer is the whole file, whatever range was asked for.
        reply.send(FaultServer::response(
            200, request.method == "HEAD" ? "" : body, static_cast<long long>(body.size())));
    });
    ASSERT_TRUE(server.start());
    const std::string savePath = m_world.folder().file("n.zip");
    // Added to these 40 bytes, the server's full answer would give an archive with its beginning
    // stored twice.
    testsupport::writeFileBytes(savePath + ".temp", body.substr(0, 40));
    engine::UserDefault::getInstance()->setIntegerForKey("realFileSizeBackup", static_cast<int>(body.size()));
    std::string unzipDir = m_world.folder().file("out/");
    ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():setUpZipDir('" + unzipDir + "')"));
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(server.url("/n.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());
    EXPECT_EQ(m_world.events().back(), "error errorNetwork 0 0");
    // With the temporary file gone the next attempt asks for no range, and the same full answer is
    // then the right one.
    EXPECT_FALSE(fs::exists(savePath + ".temp"));

    ASSERT_TRUE(m_world.download(server.url("/n.zip"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished(2));
    EXPECT_EQ(m_world.events().back(), "success success");
    EXPECT_EQ(readFileBytes(unzipDir + "n.txt"), "no ranges here");
}

TEST_F(FaultyServerTest, WithoutLengthQueryOnlyTheTransferIsAskedAndThePlaceholderIsTheTotal)
{
    // The path ends in .bin, so nothing is unpacked and the file itself can be compared at the
    // end.
    const std::string body(5000, 'p');
    FaultServer server([&](const FaultServer::Request&, FaultServer::Reply& reply) {
        reply.send(FaultServer::response(200, body));
    });
    ASSERT_TRUE(server.start());
    const std::string savePath = m_world.folder().file("p.bin");
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(server.url("/p.bin"), savePath, false));
    ASSERT_TRUE(m_world.pumpUntilFinished());

    // The only request is the GET: with needLength false no HEAD is sent first.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(m_world.events().front(), "state downloadStart 100000000 0");
    // With 2000 of the 5000 bytes here, 3000 are still to come and the event would say 99997000.
    // The last one therefore says 100000000, although only 5000 bytes were received.
    auto progress = DownloadWorld::downloadProgress(m_world.events());
    ASSERT_FALSE(progress.empty());
    for (const auto& p : progress)
        EXPECT_EQ(p.total, 100000000);
    // Bytes are counted as the placeholder minus what is still to come.
    EXPECT_EQ(progress.back().downloaded, 100000000);
    EXPECT_EQ(readFileBytes(savePath), body);
}

TEST_F(FaultyServerTest, LengthThatChangesBeforeTheTransferTakesWhatTheTransferBrings)
{
    std::string archive = m_world.folder().file("shrunk.zip");
    ASSERT_TRUE(testsupport::writeArchive(archive, { { "s.txt", "the archive as it is now" } }));
    const std::string body = readFileBytes(archive);
    FaultServer server([&](const FaultServer::Request& request, FaultServer::Reply& reply) {
        // HEAD claims 5000 bytes more than the transfer brings, as if the archive had been
        // replaced between the two requests.
        if (request.method == "HEAD")
            reply.send(FaultServer::response(200, "", static_cast<long long>(body.size()) + 5000));
        else
            reply.send(FaultServer::response(200, body));
    });
    ASSERT_TRUE(server.start());
    std::string unzipDir = m_world.folder().file("out/");
    ASSERT_TRUE(m_world.lua("ExtDownloadClient:getInstance():setUpZipDir('" + unzipDir + "')"));
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(server.url("/shrunk.zip"), m_world.folder().file("dl/shrunk.zip")));
    ASSERT_TRUE(m_world.pumpUntilFinished());

    EXPECT_EQ(m_world.events().back(), "success success");
    // The queried total and the transfer's own length disagree here, yet the percent must stay
    // between 0 and 100.
    for (const auto& p : DownloadWorld::downloadProgress(m_world.events())) {
        EXPECT_GE(p.percent, 0);
        EXPECT_LE(p.percent, 100);
    }
    EXPECT_EQ(readFileBytes(unzipDir + "s.txt"), "the archive as it is now");
}

TEST_F(FaultyServerTest, TransferWithoutALengthOfItsOwnCountsAgainstTheQueriedLength)
{
    // The length query tells the size; the transfer itself sends none (the end of the
    // connection ends it), so only the bytes received so far say how far it got.
    const std::string body = testsupport::noiseBytes(300000, 5);
    FaultServer server([&](const FaultServer::Request& request, FaultServer::Reply& reply) {
        if (request.method == "HEAD")
            reply.send(FaultServer::response(200, "", static_cast<long long>(body.size())));
        else
            reply.send(FaultServer::response(200, body, -1));
    });
    ASSERT_TRUE(server.start());
    const std::string savePath = m_world.folder().file("unsized.bin");
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(server.url("/unsized.bin"), savePath));
    ASSERT_TRUE(m_world.pumpUntilFinished());

    EXPECT_EQ(m_world.events().back(), "success success");
    auto progress = DownloadWorld::downloadProgress(m_world.events());
    ASSERT_FALSE(progress.empty());
    for (const auto& p : progress) {
        // The total stays at the queried 300000 although the transfer names no length. The
        // received bytes must run from 0 up to it without passing it.
        EXPECT_EQ(p.total, static_cast<int>(body.size()));
        EXPECT_GE(p.downloaded, 0);
        EXPECT_LE(p.downloaded, p.total);
        EXPECT_LE(p.percent, 100);
    }
    EXPECT_EQ(progress.back().downloaded, static_cast<int>(body.size()));
    EXPECT_EQ(readFileBytes(savePath), body);
}

TEST_F(FaultyServerTest, LengthBeyondWhatTheClientCountsIsANetworkError)
{
    // Cut to 32 bits, 4294967396 would read as 100 and 2147483748 as a negative length.
    const long long lengths[] = { 4294967396LL, 2147483748LL, 2147483648LL };
    // Of the lengths above, 2147483648 is the smallest that a signed 32-bit number cannot hold,
    // one more than its maximum of 2147483647. It tests the exact limit.
    ASSERT_TRUE(m_world.registerHandler());
    size_t attempts = 0;
    for (long long length : lengths) {
        SCOPED_TRACE(length);
        // Each length gets a new server, so its request list starts empty and must hold a single
        // HEAD at the end: the length is refused before any transfer.
        FaultServer server([&](const FaultServer::Request& request, FaultServer::Reply& reply) {
            reply.send(FaultServer::response(200, request.method == "HEAD" ? "" : "tiny", length));
        });
        ASSERT_TRUE(server.start());
        const std::string savePath = m_world.folder().file("huge.zip");
        ASSERT_TRUE(m_world.download(server.url("/huge.zip"), savePath));
        // The event list keeps growing over the loop, so each round waits for one result more than
        // the last.
        ASSERT_TRUE(m_world.pumpUntilFinished(++attempts));
        EXPECT_EQ(m_world.events().back(), "error errorNetwork 0 0");
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].method, "HEAD");
        EXPECT_FALSE(fs::exists(savePath));
        EXPECT_FALSE(fs::exists(savePath + ".temp"));
    }
    // Three equal lines and nothing else, so no "downloadStart" was posted for any of the lengths.
    EXPECT_EQ(m_world.events(), Lines(attempts, "error errorNetwork 0 0"));
}

TEST_F(FaultyServerTest, DestroyingTheClientStopsABusyTransfer)
{
    FaultServer server([](const FaultServer::Request& request, FaultServer::Reply& reply) {
        if (request.method == "HEAD") {
            reply.send(FaultServer::response(200, "", 1000000));
            return;
        }
        // Trickles until the client gives up; the client's own timeout is a minute.
        reply.send(FaultServer::response(200, "", 1000000));
        // Sends 10 bytes every 50 ms for at most 30 seconds, 6000 bytes in all, far below the
        // announced 1000000. The transfer cannot finish by itself, and the loop ends early once a
        // send fails.
        for (int i = 0; i < 600 && reply.send(std::string(10, 'x')); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(m_world.registerHandler());
    ASSERT_TRUE(m_world.download(server.url("/slow.bin"), m_world.folder().file("slow.bin")));
    // Waits for the first progress event, so the transfer is known to be receiving data when the
    // client is destroyed.
    ASSERT_TRUE(m_world.pumpUntil(
        [](const Lines& lines) { return !lines.empty() && lines.back().rfind("downloadProgress", 0) == 0; }));

    ExtDownloadClient::destroyInstance();
    // A stopped transfer must not put its unfinished file at the destination.
    EXPECT_FALSE(fs::exists(m_world.folder().file("slow.bin")));
}

// Downloads fetch web addresses only: a local file or another service, named by the
// script or by a server's redirect, is refused before anything is read or connected to,
// as a network error.
TEST_F(FaultyServerTest, LocalFilesAndOtherServicesAreRefusedEvenThroughARedirect)
{
    // Listens where the ftp addresses point, so that a single connection attempt by the client
    // would show in its count.
    testsupport::ConnectionCounter ftpService;
    ASSERT_TRUE(ftpService.start());
    const std::string secretPath = m_world.folder().file("secret.txt");
    testsupport::writeFileBytes(secretPath, std::string(4000, 's'));
    const std::string fileUrl = "file://" + secretPath;
    const std::string ftpUrl = "ftp://127.0.0.1:" + std::to_string(ftpService.port()) + "/secret.txt";
    FaultServer server([&](const FaultServer::Request& request, FaultServer::Reply& reply) {
        const std::string& target = request.path == "/to-file.bin" ? fileUrl : ftpUrl;
        // HEAD and GET get the same redirect, so both the length query and the transfer have to
        // refuse its target.
        reply.send("HTTP/1.1 302 Found\r\nLocation: " + target
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(m_world.registerHandler());

    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        { "file", fileUrl },
        { "ftp", ftpUrl },
        { "redirect-file", server.url("/to-file.bin") },
        { "redirect-ftp", server.url("/to-ftp.bin") },
    };
    Lines expected;
    std::vector<std::string> savePaths;
    // Four addresses, each with and without the length query, make eight downloads. The refusal
    // falls in the query, giving one event, or in the transfer, giving three, so sixteen lines are
    // expected.
    for (const Case& c : cases) {
        for (bool needLength : { true, false }) {
            savePaths.push_back(
                m_world.folder().file(std::string(c.name) + (needLength ? "-a.bin" : "-b.bin")));
            ASSERT_TRUE(m_world.download(c.url, savePaths.back(), needLength));
            if (needLength) {
                expected.push_back("error errorNetwork 0 0");
            } else {
                expected.insert(expected.end(),
                    { "state downloadStart 100000000 0", "error errorNetwork 0 0",
                        "state downloadDone 0 0" });
            }
        }
    }
    // All eight results arrive without another downloadRes because errors, unlike a success, do
    // not pause delivery.
    ASSERT_TRUE(m_world.pumpUntilFinished(savePaths.size()));
    m_world.frames(3);

    // No progress either: not a byte of the local file was read.
    EXPECT_EQ(m_world.events(), expected);
    EXPECT_EQ(ftpService.connections(), 0);
    for (const std::string& path : savePaths) {
        EXPECT_FALSE(present(path)) << path;
        // The local file holds nothing but the letter s, so one such byte in the temporary file
        // would show that it had been read.
        EXPECT_EQ(readFileBytes(path + ".temp").find('s'), std::string::npos) << path;
    }
    EXPECT_TRUE(m_world.logs().contains("download res failed!"));
}

TEST(DownloadRequestTest, ZipPathNeedsTheExactSuffixAndSomethingBeforeIt)
{
    struct Case {
        const char* path;
        bool zip;
    };
    // The suffix is 4 characters and needs at least one more in front, whatever it is: "/.zip"
    // passes with 5, ".zip" alone does not. The comparison respects case, so "a.ZIP" is no archive
    // path.
    for (const auto& c : { Case { "a.zip", true }, Case { "/res/update.zip", true }, Case { ".zip", false },
             Case { "zip", false }, Case { "a.ZIP", false }, Case { "a.zip.bak", false }, Case { "", false },
             Case { "/.zip", true } })
        EXPECT_EQ(DownloadRequest::isZipPath(c.path), c.zip) << c.path;
}

} // namespace
