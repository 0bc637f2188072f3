/*
 * Runs the configcrypt tool through the shell and checks its exit status, its error text and the
 * files it writes. The ciphertext is also handed to decodeConfigData, which ties the tool's format
 * to the one the loader reads, and compared with a fixed reference value. Input, output and
 * captured errors live in a temporary folder that each test gets anew.
 */
#include "support/TempFolder.h"
#include "host/UtilExt.h"
#include "util/util_json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kTool = std::string(COURTSIDE_BINARY_DIR) + "/tools/configcrypt/configcrypt";

std::string readAll(const std::filesystem::path& file)
{
    // Binary mode and stream iterators keep each byte, including zeros and line ends, which
    // ciphertext may contain.
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string toHex(const std::string& bytes)
{
    static const char* s_digits = "0123456789abcdef";
    std::string hex;
    for (char ch : bytes) {
        // Where char is signed, 0xf5 would be negative and its shifted value would index before
        // the table.
        const auto b = static_cast<unsigned char>(ch);
        // The high half comes first: 0xf5 gives 15, "f", and then 5, "5".
        hex += s_digits[b >> 4];

        hex += s_digits[b & 15];
    }
    return hex;
}

class ConfigCrypt : public ::testing::Test {
protected:
    // Runs the tool with arguments (paths inside the temporary folder need no quoting)
    // and returns its exit status; its standard error lands in m_errors.
    int run(const std::string& arguments)
    {
        const auto errors = m_folder.path() / "stderr.txt";
        // The arguments go to the shell unquoted, so a case can pass an empty argument as ''. The
        // redirection replaces stderr.txt on each run, so m_errors holds the last run only.
        const std::string command = "'" + kTool + "' " + arguments + " 2> '" + errors.string() + "'";
        const int status = std::system(command.c_str());
        m_errors = readAll(errors);
        // std::system returns a wait status, not the exit code: on Linux, exit code 2 arrives as
        // 512. A run that did not exit normally gives -1, which no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string path(const std::string& name) const { return (m_folder.path() / name).string(); }

    testsupport::TempFolder m_folder;
    std::string m_errors;
};

// The closing newline is part of the data, so the byte comparisons after decrypting also notice a
// tool that trims or reformats the text.
const std::string kConfig = "{\"league\":\"east\",\"teams\":[\"a\",\"b\"],\"season\":3}\n";

} // namespace

TEST_F(ConfigCrypt, EncryptedFileReadsBackThroughTheLoader)
{
    m_folder.write("config.json", kConfig);
    ASSERT_EQ(run("encrypt " + path("config.json") + " " + path("config.dat")), 0) << m_errors;
    const std::string cipher = readAll(path("config.dat"));
    // The cipher works on 4-byte words, so its output is a whole number of them.
    EXPECT_EQ(cipher.size() % 4, 0u);
    EXPECT_EQ(cipher.find("league"), std::string::npos);

    // The unique_ptr takes over the parsed document and deletes it at the end of the test.
    std::unique_ptr<util_json> json(
        decodeConfigData(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(), true));
    EXPECT_EQ(json->getNodeWithKey("league")->toStr(), "east");

    ASSERT_EQ(run("decrypt " + path("config.dat") + " " + path("back.json")), 0) << m_errors;
    EXPECT_EQ(readAll(path("back.json")), kConfig);
}

TEST_F(ConfigCrypt, MatchesTheReferenceLibraryWithTheDefaultKey)
{
    // xxtea-node 1.1.5 gives this ciphertext for "hello" under "fenwick-marmalades".
    if (getGameTeaKey() != "fenwick-marmalades")
        GTEST_SKIP() << "built with another game key";
    m_folder.write("hello.txt", "hello");
    // Plain "hello" is not JSON, which encrypt refuses unless --raw is given.
    ASSERT_EQ(run("encrypt --raw " + path("hello.txt") + " " + path("hello.dat")), 0) << m_errors;
    // The 24 digits are 12 bytes, or three words: five bytes of text fill two words after padding,
    // and the third holds the length.
    EXPECT_EQ(toHex(readAll(path("hello.dat"))), "f58a1e070e590e92a1cff321");
}

TEST_F(ConfigCrypt, KeysFromTheCommandLineOrAFile)
{
    m_folder.write("config.json", kConfig);
    // The key file ends in a newline that the --key form below lacks. Equal outputs show that the
    // newline is not part of the key, and that encrypting the same text twice gives the same
    // bytes.
    m_folder.write("key.txt", "team-key-0123456789\n");
    ASSERT_EQ(
        run("encrypt --key-file " + path("key.txt") + " " + path("config.json") + " " + path("a.dat")), 0)
        << m_errors;
    ASSERT_EQ(run("encrypt --key team-key-0123456789 " + path("config.json") + " " + path("b.dat")), 0);
    EXPECT_EQ(readAll(path("a.dat")), readAll(path("b.dat")));

    // The game key does not open it, and the loader falls back to the raw bytes.
    EXPECT_EQ(run("decrypt " + path("a.dat") + " " + path("out.json")), 1);
    EXPECT_NE(m_errors.find("does not decipher with this key"), std::string::npos) << m_errors;
    // Has to be checked before the next run, which writes the same path.
    EXPECT_FALSE(std::filesystem::exists(path("out.json")));

    ASSERT_EQ(run("decrypt --key team-key-0123456789 " + path("a.dat") + " " + path("out.json")), 0);
    EXPECT_EQ(readAll(path("out.json")), kConfig);
}

TEST_F(ConfigCrypt, ReportsClearErrors)
{
    m_folder.write("notjson.txt", "{ broken");
    m_folder.write("empty.json", "");
    m_folder.write("config.json", kConfig);
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // Status 2 marks a command line the tool cannot accept, status 1 a run that failed on its file
    // or key. The files a and b do not exist, so those cases also show that the arguments are
    // checked before a file is opened.
    const Case cases[] = {
        { "", 2, "no command given" },
        { "scramble a b", 2, "unknown command scramble" },
        { "encrypt " + path("config.json"), 2, "expected INPUT and OUTPUT" },
        { "encrypt --key", 2, "--key needs a value" },
        { "encrypt --frobnicate a b", 2, "unknown option --frobnicate" },
        { "decrypt --raw a b", 2, "--raw only applies to encrypt" },
        { "encrypt " + path("missing.json") + " " + path("x"), 1, "cannot open " + path("missing.json") },
        { "encrypt " + path("notjson.txt") + " " + path("x"), 1, "is not valid JSON" },
        { "encrypt " + path("empty.json") + " " + path("x"), 1, "is empty" },
        { "decrypt " + path("config.json") + " " + path("x"), 1, "does not decipher with this key" },
        { "encrypt --key '' " + path("config.json") + " " + path("x"), 1, "the key is empty" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(run(c.arguments), c.status);
        EXPECT_NE(m_errors.find(c.message), std::string::npos) << m_errors;
    }
    // The cases that name an output in the folder share this one path, so a single check shows
    // that none of them left a file behind.
    EXPECT_FALSE(std::filesystem::exists(path("x")));
}
