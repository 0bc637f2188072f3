/*
 * Starts the runner executable and collects its output, exit status and peak memory in two ways.
 * runRunner() sends output to files, blocks until the process ends and then reads them.
 * RunningRunner uses pipes instead: start() opens them, the wait methods pull output into m_out
 * and m_err through readSome(), and finish() drains the rest before it reaps the child. Both ways
 * build the environment with the same helper. Pipes are read only inside those calls, so out() and
 * err() do not grow between them.
 */
#include "support/RunnerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace testsupport {

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// This process's environment with extraEnv's entries added or replacing, droppedEnv's
// names left out; the pointers point into extraEnv and environ.
std::vector<char*> environmentFor(
    std::vector<std::string>& extraEnv, const std::vector<std::string>& droppedEnv)
{
    // The pointers refer to the strings in extraEnv, so that vector must stay alive and unchanged
    // until the spawn is done.
    std::vector<char*> env;
    for (auto& e : extraEnv)
        env.push_back(e.data());
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        // The name keeps its '=', so that only whole names match: an extra PATH=/x replaces
        // PATH=/bin but leaves PATHEXT=y alone. droppedEnv filters inherited entries only; a name
        // that is also in extraEnv is still passed on.
        auto name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& x : droppedEnv)
            replaced = replaced || name == x + "=";
        for (const auto& x : extraEnv)
            replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced)
            env.push_back(*e);
    }
    env.push_back(nullptr);
    return env;
}

} // namespace

std::string runnerPath()
{
    return std::string(COURTSIDE_BINARY_DIR) + "/runner/courtside";
}

ProcessResult runRunner(const std::vector<std::string>& args, const std::string& outputDir,
    const std::vector<std::string>& extraEnv, const std::vector<std::string>& droppedEnv)
{
    ProcessResult result;
    std::string program = runnerPath();
    std::vector<char*> argv;
    argv.push_back(program.data());
    // argv needs writable char pointers, which the const args cannot give. The copies are complete
    // before any pointer is taken, so no reallocation can move them.
    std::vector<std::string> copies(args);
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Files cannot fill up like a pipe, so the child never blocks on a reader and the parent can
    // simply wait. O_TRUNC drops the output of an earlier run in the same folder, which must
    // already exist.
    std::string outPath = outputDir + "/runner.out";
    std::string errPath = outputDir + "/runner.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> envCopies(extraEnv);
    std::vector<char*> env = environmentFor(envCopies, droppedEnv);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.err = "cannot start " + program;
        return result;
    }
    int status = 0;
    rusage usage {};
    // wait4() reaps like waitpid() and also fills in the resource usage of this one child, from
    // which the peak memory comes.
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            result.err = "lost track of " + program;
            return result;
        }
    }
    result.maxRssKb = usage.ru_maxrss;
    // Just one of the two fields is set: exit(3) gives exitCode 3 and signal 0, a SIGKILL gives
    // exitCode -1 and signal 9.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

RunningRunner::~RunningRunner()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        // Reaps the killed child so that no zombie is left; only an interrupted wait is repeated.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    }
    if (m_outFd >= 0)
        close(m_outFd);
    if (m_errFd >= 0)
        close(m_errFd);
}

bool RunningRunner::start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
    const std::vector<std::string>& droppedEnv)
{
    std::string program = runnerPath();
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the pipe ends out of other children. The adddup2 copies on descriptors 1 and
    // 2 do not carry the flag, so the runner still gets its output ends.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<std::string> envCopies(extraEnv);
    std::vector<char*> env = environmentFor(envCopies, droppedEnv);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends: a pipe reports its end only when the last writer has
    // closed it, and readSome() would otherwise never see one.
    close(outPipe[1]);
    close(errPipe[1]);
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    if (rc != 0)
        return false;
    m_pid = pid;
    return true;
}

bool RunningRunner::readSome(int timeoutMs)
{
    // poll() skips entries with a negative descriptor, so a pipe that has closed can stay in the
    // array while the other is still read.
    pollfd fds[2] = { { m_outFd, POLLIN, 0 }, { m_errFd, POLLIN, 0 } };
    if (m_outFd < 0 && m_errFd < 0)
        return false;
    int ready = poll(fds, 2, timeoutMs);
    if (ready <= 0)
        return true; // a time-out or a signal; the caller checks its deadline
    std::string* targets[2] = { &m_out, &m_err };
    int* descriptors[2] = { &m_outFd, &m_errFd };
    for (int i = 0; i < 2; ++i) {
        // POLLHUP counts too, since a closed pipe may still hold unread bytes; read() gives those
        // first and 0 only afterwards.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        // At most 4096 bytes per pipe and call, so 10000 waiting bytes take three calls. End of
        // file or a real error closes the descriptor; EINTR leaves it for the next call.
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            targets[i]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close(fds[i].fd);
            *descriptors[i] = -1;
        }
    }
    return m_outFd >= 0 || m_errFd >= 0;
}

bool RunningRunner::waitFor(
    const std::function<bool(const std::string& out, const std::string& err)>& ready, int deadlineSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    while (!ready(m_out, m_err)) {
        // Waits in slices of 100 ms so the deadline is checked even when the runner is silent.
        // ready is asked once more on the way out, because the last readSome() may have added the
        // awaited text just as the pipes closed.
        if (std::chrono::steady_clock::now() >= deadline || !readSome(100))
            return ready(m_out, m_err);
    }
    return true;
}

bool RunningRunner::waitForOut(const std::string& text, int deadlineSeconds)
{
    return waitFor(
        [&](const std::string& out, const std::string&) { return out.find(text) != std::string::npos; },
        deadlineSeconds);
}

bool RunningRunner::waitForErr(const std::string& text, int deadlineSeconds)
{
    return waitFor(
        [&](const std::string&, const std::string& err) { return err.find(text) != std::string::npos; },
        deadlineSeconds);
}

void RunningRunner::signal(int signal)
{
    if (m_pid > 0)
        kill(m_pid, signal);
}

// Parses a line such as "VmRSS:    5120 kB" from /proc: substr(6) cuts the label, and stol() skips
// the blanks and stops before the unit, giving 5120. A process that has ended but is not yet
// reaped has no such line, which gives -1.
long RunningRunner::residentKb() const
{
    if (m_pid <= 0)
        return -1;
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

ProcessResult RunningRunner::finish()
{
    // Output is drained before the wait, since a runner blocked on a full pipe would never exit.
    // There is no deadline: this lasts until both pipes close, so a runner that does not stop by
    // itself needs signal() first.
    while (readSome(1000)) { }
    ProcessResult result;
    if (m_pid > 0) {
        int status = 0;
        rusage usage {};
        while (wait4(m_pid, &status, 0, &usage) < 0 && errno == EINTR) { }
        // The pid is reaped and may be reused, so signal(), residentKb() and the destructor must
        // no longer act on it.
        m_pid = -1;
        result.maxRssKb = usage.ru_maxrss;
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    result.out = m_out;
    result.err = m_err;
    return result;
}

} // namespace testsupport
