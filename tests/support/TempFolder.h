#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Header-only, so that benchmarks share it without the test support sources.
namespace testsupport {

// Makes a new, empty folder below the system's temporary folder, named prefix plus a
// unique suffix; empty when it cannot. The caller removes it.
inline std::string makeFreshFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        return {};
    return buffer.data();
}

// A fresh folder below the system's temporary folder for one test (or fixture), removed
// with everything in it when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "courtside-test")
        : m_path(makeFreshFolder(prefix))
    {
    }
    ~TempFolder()
    {
        if (m_path.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Without a trailing '/'; empty when the folder could not be made.
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    // The path of relative below the folder.
    std::string file(const std::string& relative) const { return str() + "/" + relative; }

    // Writes a file below the folder, creating its parent folders.
    std::filesystem::path write(const std::string& relative, const std::string& content) const
    {
        const auto file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path m_path;
};

} // namespace testsupport
