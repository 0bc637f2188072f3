// The runner executable, run as a subprocess the way a developer runs it.
#include "runner/RunnerProcess.h"
#include "support/HeadlessGL.h"
#include "support/TempFolder.h"

#include <dlfcn.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using runnertest::runRunner;

// True when text begins with prefix. The position 0 stops rfind from matching further in, and an
// empty prefix matches any text.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Gives each test its own temporary folder, both as the place for its input files and as the
// folder handed to runRunner.
class RunnerCommandLine : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps newlines and NUL bytes as given. The temporary stream closes at the
        // end of the statement, so the file is complete before the runner starts.
        std::ofstream(m_dir.file(name), std::ios::binary) << text;
    }

    testsupport::TempFolder m_dir;
};

TEST_F(RunnerCommandLine, BadArgumentsPrintTheProblemAndTheUsage)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        { {}, "courtside: no game folder given\n" },
        { { "--frames", "zero", "game" }, "courtside: --frames wants a positive whole number, not 'zero'\n" },
        { { "--size", "big", "game" },
            "courtside: --size wants WIDTHxHEIGHT in pixels (1 to 16384 each), not 'big'\n" },
        { { "--turbo", "game" }, "courtside: unknown option '--turbo'\n" },
        { { "game", "--input" }, "courtside: --input needs a value\n" },
    };
    for (const auto& c : cases) {
        auto r = runRunner(c.args, m_dir.path());
        SCOPED_TRACE(c.message);
        // Exit code 2 stands for a command line or input file whose content is wrong; the tests
        // below expect 1 when a path cannot be used or a library cannot be loaded.
        EXPECT_EQ(r.exitCode, 2);
        // The message already ends in a newline, so the extra one here demands a blank line
        // between the problem and the usage.
        EXPECT_TRUE(startsWith(r.err, c.message + "\nusage: courtside [options] GAME_DIR\n")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(RunnerCommandLine, HelpGoesToStandardOutput)
{
    auto r = runRunner({ "--help" }, m_dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(startsWith(r.out, "usage: courtside [options] GAME_DIR\n")) << r.out;
    // Help that was asked for is a result, not a problem: exit code 0 and nothing on standard
    // error, the reverse of the test above.
    EXPECT_EQ(r.err, "");
}

TEST_F(RunnerCommandLine, AMissingOrWrongGameFolderIsNamed)
{
    std::string missing = m_dir.file("no/such/game");
    write("plain-file", "not a folder");
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        { missing, "courtside: game folder not found: " + missing + "\n" },
        { m_dir.file("plain-file"),
            "courtside: game folder is not a folder: " + m_dir.file("plain-file") + "\n" },
    };
    for (const auto& c : cases) {
        auto r = runRunner({ "--headless", c.path }, m_dir.path());
        EXPECT_EQ(r.exitCode, 1) << c.path;
        // Equality, not a prefix: a wrong folder must not bring the usage text along.
        EXPECT_EQ(r.err, c.message);
    }
}

TEST_F(RunnerCommandLine, InputFileProblemsAreReportedBeforeAnythingRuns)
{
    // The game folder exists but is empty, so the input file's error has to come before any
    // complaint about the game's content.
    std::filesystem::create_directory(m_dir.file("game"));
    write("bad.txt", "# taps\n0 down 10 10\n3 drag 20 20\n");
    // Well-formed, but touch 0 is lifted without having been put down, so checking single lines is
    // not enough to catch it.
    write("unpaired.txt", "0 up 10 10\n");

    auto bad
        = runRunner({ "--headless", "--input", m_dir.file("bad.txt"), m_dir.file("game") }, m_dir.path());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "courtside: " + m_dir.file("bad.txt") + ": line 3: unknown event 'drag'\n");

    auto unpaired = runRunner(
        { "--headless", "--input", m_dir.file("unpaired.txt"), m_dir.file("game") }, m_dir.path());
    EXPECT_EQ(unpaired.exitCode, 2);
    EXPECT_EQ(unpaired.err, "courtside: " + m_dir.file("unpaired.txt") + ": line 1: touch 0 is not down\n");

    auto missing
        = runRunner({ "--headless", "--input", m_dir.file("absent.txt"), m_dir.file("game") }, m_dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
        "courtside: cannot read input file " + m_dir.file("absent.txt") + ": No such file or directory\n");

    // A folder opens as an empty stream: it used to run as an input file of nothing.
    std::filesystem::create_directory(m_dir.file("taps"));
    auto folder
        = runRunner({ "--headless", "--input", m_dir.file("taps"), m_dir.file("game") }, m_dir.path());
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(folder.err, "courtside: cannot read input file " + m_dir.file("taps") + ": Is a directory\n");

    write("nul.txt", std::string("0 down 1 2\n1 u\0p 1 2\n", 21));
    auto nul
        = runRunner({ "--headless", "--input", m_dir.file("nul.txt"), m_dir.file("game") }, m_dir.path());
    EXPECT_EQ(nul.exitCode, 2);
    EXPECT_EQ(nul.err,
        "courtside: " + m_dir.file("nul.txt") + ": line 2: NUL byte at column 4 (not a text file?)\n");
}

TEST_F(RunnerCommandLine, ALibraryThatCannotBeLoadedShowsDlerror)
{
    std::filesystem::create_directory(m_dir.file("game"));
    write("libbroken.so", "this is not an ELF file");

    auto broken = runRunner(
        { "--headless", "--library", m_dir.file("libbroken.so"), m_dir.file("game") }, m_dir.path());
    EXPECT_EQ(broken.exitCode, 1);
    // The runner's own prefix comes first. The find and rfind comparison below then differs only
    // if the path followed by ": " occurs at least twice, once in that prefix and once in the
    // loader's own text.
    EXPECT_TRUE(startsWith(broken.err, "courtside: cannot load " + m_dir.file("libbroken.so") + ": "))
        << broken.err;
    // dlerror names the file and why it was refused.
    EXPECT_NE(broken.err.find(m_dir.file("libbroken.so") + ": "),
        broken.err.rfind(m_dir.file("libbroken.so") + ": "));

    // Here the file does not exist at all, and the system's reason must reach the user.
    auto absent = runRunner(
        { "--headless", "--library", m_dir.file("libnone.so"), m_dir.file("game") }, m_dir.path());
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_NE(absent.err.find("No such file or directory"), std::string::npos) << absent.err;

    // A real shared library that is not Courtside: it loads, but has no entry points.
    Dl_info info {};
    // Asks the dynamic linker which file holds zlibVersion. That gives a loadable library's path
    // without writing a system-dependent one into the test.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&zlibVersion), &info), 0);
    auto other = runRunner({ "--headless", "--library", info.dli_fname, m_dir.file("game") }, m_dir.path());
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(startsWith(other.err,
        std::string("courtside: ") + info.dli_fname + ": missing entry point courtside_native_init: "))
        << other.err;
}

} // namespace
