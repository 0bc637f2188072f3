// vurori: inspect and make animation tag files.
//   vurori dump FILE [--json]      the tag list as text (or JSON)
//   vurori build FILE.json OUT     write a tag file from JSON
//   vurori render FILE SHEET SECTION OUTDIR   one PNG per frame of a section, headless
#include "Render.h"
#include "TagJson.h"

#include "vuRori/vurori_tag_factory.h"
#include "vuRori/vurori_tags.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Returns 2, the exit code for a bad command line, so callers can return its result directly;
// failed work returns 1 instead.
int usage(const char* message)
{
    if (message)
        std::cerr << "vurori: " << message << "\n";
    std::cerr << "usage:\n"
                 "  vurori dump FILE [--json]     print the tag list as text or JSON\n"
                 "  vurori build FILE.json OUT    write a tag file from a JSON tag list\n"
                 "  vurori render FILE SHEET SECTION OUTDIR\n"
                 "                                play a section headless, one PNG per frame\n";
    return 2;
}

// An empty file counts as read and gives an empty string; false means the file could not be
// opened.
bool readWholeFile(const std::string& path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    *out = buffer.str();
    return true;
}

int dump(const std::string& path, bool json)
{
    std::string data;
    if (!readWholeFile(path, &data)) {
        std::cerr << "vurori: cannot read " << path << "\n";
        return 1;
    }
    // The size goes along with the pointer because the bytes are binary and may contain zeros.
    vurori_tag* first = vurori_tag_factory::createTagListFromData(
        reinterpret_cast<const unsigned char*>(data.data()), data.size());
    if (!first) {
        std::cerr << "vurori: " << path << " holds no readable tag\n";
        return 1;
    }
    std::cout << (json ? vurori_tool::tagListToJson(first) : vurori_tool::tagListToText(first));
    vurori_deleteTagList(first);
    return 0;
}

int build(const std::string& jsonPath, const std::string& outPath)
{
    std::string json;
    if (!readWholeFile(jsonPath, &json)) {
        std::cerr << "vurori: cannot read " << jsonPath << "\n";
        return 1;
    }
    std::string error;
    auto tags = vurori_tool::tagsFromJson(json, &error);
    // The message marks failure, not an empty list: "[]" builds a file with only the end marker.
    // On failure tagsFromJson has already freed its tags.
    if (!error.empty()) {
        std::cerr << "vurori: " << jsonPath << ": " << error << "\n";
        return 1;
    }
    // Written beside the target and renamed, so a failed build never leaves half a file.
    std::string temp = outPath + ".part";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) {
        std::cerr << "vurori: cannot write " << outPath << ": " << std::strerror(errno) << "\n";
        for (auto* t : tags)
            delete t;
        return 1;
    }
    // Each tag is deleted right after it is written, so the pointers left in the vector must not
    // be used after this loop.
    for (auto* t : tags) {
        t->writeData(file);
        delete t;
    }
    // Has to come last, after the tags from the JSON, which cannot contain an end tag themselves.
    vurori_end end;
    end.writeData(file);
    bool ok = std::ferror(file) == 0;
    // fclose stands first so that it runs even after a failed write. Its own result counts too,
    // since buffered bytes may reach the disk only here.
    ok = std::fclose(file) == 0 && ok;
    // The rename is tried only after a clean write; otherwise the temporary file is removed and
    // the target keeps its former content.
    if (!ok || std::rename(temp.c_str(), outPath.c_str()) != 0) {
        std::remove(temp.c_str());
        std::cerr << "vurori: cannot write " << outPath << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage(nullptr);
    std::string command = argv[1];
    // Help that was asked for is a success, so the 2 from usage is dropped.
    if (command == "--help" || command == "-h") {
        usage(nullptr);
        return 0;
    }
    if (command == "dump") {
        // A fourth argument must be --json to get past this test, which is why argc alone selects
        // JSON below.
        if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--json") != 0))
            return usage("dump takes FILE and an optional --json");
        return dump(argv[2], argc == 4);
    }
    if (command == "build") {
        if (argc != 4)
            return usage("build takes FILE.json and OUT");
        return build(argv[2], argv[3]);
    }
    if (command == "render") {
        if (argc != 6)
            return usage("render takes FILE, SHEET, SECTION and OUTDIR");
        return vurori_tool::renderSection(argv[2], argv[3], argv[4], argv[5]);
    }
    // The temporary string lives until usage returns, so the pointer stays valid during the call.
    return usage(("unknown command " + command).c_str());
}
