#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

// A real nginx on 127.0.0.1 for one test: it gets a fresh temporary folder holding its
// configuration, logs, pid and temp paths and the docroot it serves, listens on free ports
// picked at start, and is stopped (and the folder removed) by stop() or the destructor.
//
//   NginxFixture::Options options;
//   options.locations = "location /slow/ { alias @DOCROOT@/; limit_rate 4k; }";
//   NginxFixture nginx(options);
//   ASSERT_TRUE(nginx.start()) << nginx.lastError();
//   nginx.writeFile("a.txt", "hello");
//   fetch(nginx.url("/a.txt"));
class NginxFixture {
public:
    struct Options {
        // Extra blocks inside the plain HTTP server (location blocks mostly). The text
        // @DOCROOT@ stands for the docroot and @FOLDER@ for the fixture's folder.
        std::string locations;
        // Extra directives at the http level.
        std::string httpConfig;
        // Also serve the docroot over TLS with a self-signed certificate made at start.
        bool https = false;
    };

    NginxFixture();
    explicit NginxFixture(Options options);
    ~NginxFixture();
    NginxFixture(const NginxFixture&) = delete;
    NginxFixture& operator=(const NginxFixture&) = delete;

    // Writes the configuration, starts nginx and waits (bounded) until it accepts
    // connections. False when it could not; lastError() then says why.
    bool start();
    void stop();
    bool isRunning() const { return m_pid > 0; }

    const std::string& folder() const { return m_folder; }
    const std::string& docroot() const { return m_docroot; }
    const std::string& lastError() const { return m_lastError; }
    int port() const { return m_port; }
    int httpsPort() const { return m_httpsPort; }

    // "http://127.0.0.1:PORT" + path; path starts with '/'.
    std::string url(const std::string& path) const;
    std::string httpsUrl(const std::string& path) const;

    // Writes a file below the docroot (creating folders) and returns its full path.
    std::string writeFile(const std::string& relativePath, const std::string& bytes) const;

    // The contents of nginx's error log, for failure messages.
    std::string errorLog() const;

private:
    bool makeCertificate();
    bool writeConfig() const;
    bool launch();
    bool waitUntilListening();

    Options m_options;
    std::string m_folder;
    std::string m_docroot;
    std::string m_lastError;
    int m_port = 0;
    int m_httpsPort = 0;
    pid_t m_pid = -1;
};

// A port on 127.0.0.1 that nobody listened on a moment ago.
int pickFreePort();

// Runs a program (found through PATH, /usr/sbin and /sbin too) with its output thrown
// away, in workingFolder when given, and returns its exit status, or -1 when it could not
// be started. argv ends with a null pointer.
int runQuietly(const char* const argv[], const std::string& workingFolder = {});

} // namespace testsupport
