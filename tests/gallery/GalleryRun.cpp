#include "gallery/GalleryRun.h"

#include "engine/renderer/Image.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string_view>

extern char** environ;

namespace gallerytest {

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

RunResult runGallery(
    const std::vector<std::string>& args, const std::string& folder, const std::vector<std::string>& env)
{
    RunResult result;
    std::string program = std::string(COURTSIDE_BINARY_DIR) + "/runner/courtside";
    std::vector<std::string> all { program, "--headless", "--size", "640x1136" };
    all.insert(all.end(), args.begin(), args.end());
    all.push_back(std::string(COURTSIDE_SOURCE_DIR) + "/examples/gallery");
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The gallery reads the update URL from the environment: a caller's own setting
    // never leaks into a run that did not ask for one.
    std::vector<std::string> entries(env);
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('=') + 1);
        bool replaced = name == "COURTSIDE_UPDATE_URL=";
        for (const auto& x : env)
            replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced)
            entries.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : entries)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string outPath = folder + "/runner.out";
    std::string errPath = folder + "/runner.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.err = "cannot start " + program;
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return result;
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
}

std::vector<std::string> galleryLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("gallery: ", 0) == 0)
            lines.push_back(line.substr(9));
    return lines;
}

bool Picture::load(const std::string& path)
{
    engine::Image image;
    if (!image.initWithImageFileThreadSafe(path))
        return false;
    m_width = image.width();
    m_height = image.height();
    m_rgba.assign(image.data(), image.data() + image.dataLength());
    return true;
}

Rgb Picture::at(int x, int y) const
{
    const unsigned char* p = m_rgba.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
    return { p[0], p[1], p[2] };
}

int Picture::count(int x0, int y0, int x1, int y1, const std::function<bool(const Rgb&)>& test) const
{
    int n = 0;
    for (int y = y0; y < y1 && y < m_height; ++y)
        for (int x = x0; x < x1 && x < m_width; ++x)
            n += test(at(x, y)) ? 1 : 0;
    return n;
}

} // namespace gallerytest
