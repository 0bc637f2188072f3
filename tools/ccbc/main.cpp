// ccbc: compiles a scene described in JSON into a ".ccbi" file, and dumps one back.
#include "SceneJson.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns 2 so that main can pass it straight on as the exit status. That keeps a wrong command
// line apart from status 1, used when reading, converting or writing fails.
int usage()
{
    std::cerr << "usage: ccbc compile SCENE.json OUT.ccbi\n"
                 "       ccbc dump SCENE.ccbi [OUT.json]   (standard output without OUT.json)\n";
    return 2;
}

bool readFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    // An empty file inserts nothing and so sets the fail bit of buffer, but that is not tested:
    // out becomes empty and the call still succeeds.
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

bool writeFile(const std::string& path, const char* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    std::string input;
    // The input is read before the command is looked at, so an unreadable file ends with status 1
    // even when the command is unknown.
    if (!readFile(argv[2], input)) {
        std::cerr << "ccbc: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string error;
    engine::scenefile::Document doc;
    if (command == "compile" && argc == 4) {
        std::vector<unsigned char> bytes;
        // The || keeps write from running on a document that sceneFromJson rejected, and both
        // report through the same error string. The output is opened only after both succeed, so
        // bad JSON leaves an existing file as it was.
        if (!ccbc::sceneFromJson(input, doc, error) || !engine::scenefile::write(doc, bytes, error)) {
            std::cerr << "ccbc: " << argv[2] << ": " << error << "\n";
            return 1;
        }
        if (!writeFile(argv[3], reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
            std::cerr << "ccbc: cannot write " << argv[3] << "\n";
            return 1;
        }
        return 0;
    }
    if (command == "dump" && (argc == 3 || argc == 4)) {
        if (!engine::scenefile::parse(
                reinterpret_cast<const unsigned char*>(input.data()), input.size(), doc, error)) {
            std::cerr << "ccbc: " << argv[2] << ": " << error << "\n";
            return 1;
        }
        const std::string json = ccbc::sceneToJson(doc);
        if (argc == 3) {
            std::cout << json;
            return 0;
        }
        if (!writeFile(argv[3], json.data(), json.size())) {
            std::cerr << "ccbc: cannot write " << argv[3] << "\n";
            return 1;
        }
        return 0;
    }
    // Reached by an unknown command or a wrong argument count, such as compile without an output
    // path.
    return usage();
}
