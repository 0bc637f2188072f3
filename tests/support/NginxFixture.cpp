/*
 * Runs a private nginx as a child process and supplies the process and port helpers that this
 * needs. start() creates the folder once, makes a certificate if HTTPS is on, then repeats a cycle
 * of picking ports, writing the configuration, launching and probing until nginx accepts
 * connections or the attempts run out. m_pid ties the steps together: launch() sets it,
 * waitUntilListening() and stop() reap the child and put it back to -1. The folder outlives
 * stop(), so a later start() serves the same docroot, perhaps on other ports.
 */
#include "support/NginxFixture.h"
#include "support/TempFolder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// Start-up of nginx and openssl takes milliseconds; these bounds only stop a broken
// environment from hanging a test.
constexpr auto kStartBound = std::chrono::seconds(10);
constexpr auto kStopBound = std::chrono::seconds(5);
constexpr int kPortAttempts = 8;

// posix_spawn() does no PATH search, so it is done here. A name with a slash is returned as it is;
// otherwise the first executable match wins, with the system folders tried last because nginx
// often lives in /usr/sbin, which an ordinary user's PATH may lack. With PATH=/opt/bin the search
// runs over /opt/bin:/usr/sbin:/sbin:/usr/bin:/bin. When nothing matches the bare name is
// returned.
std::string findProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream folders(path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return name;
}

// Starts argv[0] with stdin from /dev/null and stdout and stderr into outputFile (or
// /dev/null); returns the child's pid or -1.
pid_t spawn(const char* const argv[], const std::string& outputFile, const std::string& workingFolder)
{
    std::string program = findProgram(argv[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* output = outputFile.empty() ? "/dev/null" : outputFile.c_str();
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in the order they are added: descriptor 1 must be open before it is
    // duplicated onto 2, and a relative output path is resolved before the change of folder.
    // O_APPEND keeps the output of earlier attempts.
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn() returns its error code rather than setting errno, and pid has no defined value
    // after a failure.
    return rc == 0 ? pid : -1;
}

bool canConnect(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A completed connection is proof enough that the port is listening; no request is sent.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains from is not
    // expanded again. from must not be empty, since an empty text is found everywhere and the loop
    // would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

// Binds to port 0 so that the kernel chooses, reads the choice back and closes the socket. The
// port is not reserved after that, so callers must be ready to find it taken. Returns 0 on
// failure.
int pickFreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

int runQuietly(const char* const argv[], const std::string& workingFolder)
{
    pid_t pid = spawn(argv, {}, workingFolder);
    if (pid < 0)
        return -1;
    int status = 0;
    // A signal handled by this process can interrupt the wait while the child still runs, so EINTR
    // means wait again.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A program ended by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

NginxFixture::NginxFixture()
    : NginxFixture(Options {})
{
}

NginxFixture::NginxFixture(Options options)
    : m_options(std::move(options))
{
}

NginxFixture::~NginxFixture()
{
    // nginx has to be gone before its folder is removed, or it could still write there. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
}

std::string NginxFixture::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string NginxFixture::httpsUrl(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_httpsPort) + path;
}

std::string NginxFixture::writeFile(const std::string& relativePath, const std::string& bytes) const
{
    // m_docroot is empty until the first start(), so call this after it. relativePath must not
    // begin with '/': joining an absolute path would drop the docroot.
    fs::path path = fs::path(m_docroot) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

std::string NginxFixture::errorLog() const
{
    // stderr.log holds what launch() redirected, such as messages printed before nginx has its log
    // open. A file that does not exist adds nothing.
    return readWhole(m_folder + "/error.log") + readWhole(m_folder + "/stderr.log");
}

bool NginxFixture::start()
{
    if (isRunning())
        return true;
    // Done on the first start only; a restart keeps the folder and the files that tests have
    // written.
    if (m_folder.empty()) {
        m_folder = makeFreshFolder("courtside-nginx");
        if (m_folder.empty()) {
            m_lastError = "cannot create the temporary folder";
            return false;
        }
        m_docroot = m_folder + "/www";
        std::error_code error;
        fs::create_directories(m_docroot, error);
        fs::create_directories(m_folder + "/tmp", error);
        if (error) {
            m_lastError = "cannot create the docroot: " + error.message();
            return false;
        }
    }
    if (m_options.https && !makeCertificate())
        return false;

    // Another process may take a port between picking and binding it; then nginx exits
    // at once and the start is tried again with new ports.
    for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
        m_port = pickFreePort();
        m_httpsPort = m_options.https ? pickFreePort() : 0;
        // pickFreePort() frees its port on return, so the second call can give the same number
        // again. A failed pick of the HTTP port, 0, also uses up one attempt.
        if (m_port == 0 || m_port == m_httpsPort)
            continue;
        if (!writeConfig()) {
            m_lastError = "cannot write nginx.conf";
            return false;
        }
        if (launch() && waitUntilListening())
            return true;
        // Ends a child that runs but did not listen in time; when it has already exited or never
        // started, m_pid is -1 and this does nothing.
        stop();
    }
    // A more exact message from launch() or waitUntilListening() is kept; an early exit of nginx
    // sets none, so its logs are used here.
    if (m_lastError.empty())
        m_lastError = "nginx did not start: " + errorLog();
    return false;
}

bool NginxFixture::makeCertificate()
{
    std::string key = m_folder + "/key.pem";
    std::string certificate = m_folder + "/cert.pem";
    // The file names must match those in writeConfig(). -nodes leaves the key without a
    // passphrase, which nginx could not ask for with its input at /dev/null.
    const char* argv[] = { "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
        "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key.c_str(), "-out", certificate.c_str(),
        "-days", "2", "-subj", "/CN=127.0.0.1", nullptr };
    if (runQuietly(argv) != 0) {
        m_lastError = "openssl could not make the self-signed certificate";
        return false;
    }
    return true;
}

bool NginxFixture::writeConfig() const
{
    std::ostringstream conf;
    // With no daemon and no master process, the spawned child is itself the server, so m_pid is
    // the process that stop() must signal and reap. A daemon would fork away and leave m_pid
    // pointing at a parent that has exited.
    conf << "daemon off;\n"
         << "master_process off;\n"
         << "worker_processes 1;\n";
    // Started as root, nginx uses another account for its unprivileged work unless one is named;
    // root keeps access to the fixture's folder. For other users the directive has no effect but a
    // warning, so it is left out.
    if (::geteuid() == 0)
        conf << "user root;\n";
    // Log, pid and temp paths all lie inside the folder, because the built-in defaults may not be
    // writable for the user running the tests and would be shared between instances.
    conf << "error_log " << m_folder << "/error.log warn;\n"
         << "pid " << m_folder << "/nginx.pid;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  access_log off;\n"
         << "  default_type application/octet-stream;\n"
         << "  sendfile on;\n"
         << "  client_body_temp_path " << m_folder << "/tmp/body;\n"
         << "  proxy_temp_path " << m_folder << "/tmp/proxy;\n"
         << "  fastcgi_temp_path " << m_folder << "/tmp/fastcgi;\n"
         << "  uwsgi_temp_path " << m_folder << "/tmp/uwsgi;\n"
         << "  scgi_temp_path " << m_folder << "/tmp/scgi;\n"
         << m_options.httpConfig << "\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << m_port << ";\n"
         << "    root " << m_docroot << ";\n"
         << m_options.locations << "\n"
         << "  }\n";
    if (m_options.https) {
        conf << "  server {\n"
             << "    listen 127.0.0.1:" << m_httpsPort << " ssl;\n"
             << "    ssl_certificate " << m_folder << "/cert.pem;\n"
             << "    ssl_certificate_key " << m_folder << "/key.pem;\n"
             << "    root " << m_docroot << ";\n"
             << "  }\n";
    }
    conf << "}\n";
    // Replaced in the finished text, so the placeholders work in httpConfig as well as in
    // locations.
    std::string text = replaceAll(replaceAll(conf.str(), "@DOCROOT@", m_docroot), "@FOLDER@", m_folder);
    std::ofstream out(m_folder + "/nginx.conf", std::ios::trunc);
    out << text;
    // The flush pushes buffered text out before the result is tested, so a full disk is seen here
    // and not lost in the stream's destructor.
    return static_cast<bool>(out.flush());
}

bool NginxFixture::launch()
{
    std::string conf = m_folder + "/nginx.conf";
    std::string errorLogPath = m_folder + "/error.log";
    // -e names the error log on the command line, so that messages from before the configuration
    // is read go there too.
    const char* argv[]
        = { "nginx", "-p", m_folder.c_str(), "-c", conf.c_str(), "-e", errorLogPath.c_str(), nullptr };
    m_pid = spawn(argv, m_folder + "/stderr.log", m_folder);
    if (m_pid < 0) {
        m_lastError = "nginx could not be started";
        return false;
    }
    return true;
}

bool NginxFixture::waitUntilListening()
{
    auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Looked at before each connection attempt: if another process took the port, nginx exits,
        // and that process could answer canConnect() in its place. This call also reaps the child,
        // so m_pid must be cleared lest a later stop() signal a reused pid.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1; // exited: a taken port or a bad configuration
            return false;
        }
        // An HTTPS port of 0 means there is no TLS server to wait for.
        if (canConnect(m_port) && (m_httpsPort == 0 || canConnect(m_httpsPort)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_lastError = "nginx did not listen in time: " + errorLog();
    return false;
}

void NginxFixture::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + kStopBound;
    int status = 0;
    // WNOHANG gives 0 while the child still runs; its pid (reaped) or -1 (nothing to wait for)
    // ends the loop. After kStopBound SIGKILL follows, which cannot be ignored, so the blocking
    // wait is short.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_pid = -1;
}

} // namespace testsupport
