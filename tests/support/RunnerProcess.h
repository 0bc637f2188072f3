#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The built runner executable of this build tree.
std::string runnerPath();

struct ProcessResult {
    int exitCode = -1; // -1 when the process did not exit normally
    int signal = 0; // the signal that ended it, if any
    long maxRssKb = 0; // the most resident memory the process ever had
    std::string out;
    std::string err;
};

// Runs the runner with the arguments and waits for it; standard output and error are
// captured through files in outputDir. extraEnv entries ("NAME=value") are added to, or
// replace, this process's environment; variables named in droppedEnv are left out.
ProcessResult runRunner(const std::vector<std::string>& args, const std::string& outputDir,
    const std::vector<std::string>& extraEnv = {}, const std::vector<std::string>& droppedEnv = {});

// The runner started in the background, its standard output and error read through
// pipes, for tests that must see what a run prints while it runs (a download's events, a
// restart after an edit) before they act or stop it.
class RunningRunner {
public:
    RunningRunner() = default;
    ~RunningRunner(); // ends a runner still running (SIGKILL) and reaps it
    RunningRunner(const RunningRunner&) = delete;
    RunningRunner& operator=(const RunningRunner&) = delete;

    // Same arguments and environment rules as runRunner. False when it cannot start.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
        const std::vector<std::string>& droppedEnv = {});

    // Reads output until ready(out, err) holds (true), the runner's output ends (false) or
    // the deadline passes (false): a bound for a broken run, not a measure of speed.
    bool waitFor(const std::function<bool(const std::string& out, const std::string& err)>& ready,
        int deadlineSeconds = 120);
    // waitFor until standard output (or error) holds text.
    bool waitForOut(const std::string& text, int deadlineSeconds = 120);
    bool waitForErr(const std::string& text, int deadlineSeconds = 120);

    void signal(int signal);
    // The runner's resident memory now (VmRSS), or -1 once it has ended or cannot be read.
    long residentKb() const;
    // Reads everything left and waits for the runner to end.
    ProcessResult finish();

    const std::string& out() const { return m_out; }
    const std::string& err() const { return m_err; }

private:
    bool readSome(int timeoutMs); // false once both pipes are closed

    int m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_out;
    std::string m_err;
};

} // namespace testsupport
