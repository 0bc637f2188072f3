// kill -9 of the runner while it writes the store, at random points: the store must read
// back as the last complete write or the one before, never torn and never lost.
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/RunnerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string payloadFor(int n)
{
    std::string one = std::to_string(n) + ";";
    std::string out;
    for (int i = 0; i < 40 + n % 60; ++i)
        out += one;
    return out;
}

// The n of the store file as it is on disk now, -1 when there is none yet.
int storedNumber(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    std::size_t at = content.find("\nn=");
    return at == std::string::npos ? -1 : std::atoi(content.c_str() + at + 3);
}

class UserDefaultKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/courtside-kill-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_writable = m_dir + "/writable/";
        fs::create_directories(m_writable);
    }
    void TearDown() override
    {
        engine::UserDefault::purge();
        engine::FileUtils::getInstance()->setWritablePath(m_savedWritable);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    pid_t start()
    {
        std::string program = testsupport::runnerPath();
        std::vector<std::string> args = { program, "--headless", "--frames", "1", "--writable", m_writable,
            std::string(COURTSIDE_SOURCE_DIR) + "/tests/data/userdefault_writer" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string log = m_dir + "/runner.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(
            &actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    std::string m_dir;
    std::string m_writable;
    std::string m_savedWritable = engine::FileUtils::getInstance()->getWritablePath();
};

TEST_F(UserDefaultKill, KilledWritesLeaveTheLastOrThePreviousWrite)
{
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string store = m_writable + engine::UserDefault::fileName();
    int before = 0; // the n the store held when this round started
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int target = before + std::uniform_int_distribution<int>(1, 100)(random);
        pid_t pid = start();
        ASSERT_GT(pid, 0);
        // Wait for the writes to reach the target (or the run to end), then kill it
        // somewhere inside a later write.
        int seen = before;
        int status = 0;
        bool exited = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (seen < target && std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            seen = std::max(seen, storedNumber(store));
            std::this_thread::yield();
        }
        if (!exited) {
            for (int spin = std::uniform_int_distribution<int>(0, 20000)(random); spin > 0; --spin)
                ::getpid();
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }

        engine::FileUtils::getInstance()->setWritablePath(m_writable);
        engine::UserDefault::purge();
        engine::UserDefault* reloaded = engine::UserDefault::getInstance();
        ASSERT_FALSE(reloaded->isUnreadable());
        const int n = reloaded->getIntegerForKey("n");
        // Seen on disk before the kill: the store holds that write or a later one, or,
        // when a later one was torn, at worst the one before it.
        EXPECT_GE(n, seen - 1);
        EXPECT_GE(n, 1);
        EXPECT_EQ(reloaded->getStringForKey("payload"), payloadFor(n)) << "torn at n = " << n;
        EXPECT_EQ(reloaded->getStringForKey("ORI_RES_VER_STOREKEY"), "m1.0.01");
        engine::UserDefault::purge();
        before = n;
    }
}

} // namespace
