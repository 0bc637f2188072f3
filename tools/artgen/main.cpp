// artgen --out FOLDER [--name demo] [--font "DejaVu Sans"] [--size 24] [--outline 0]
//        [--chars "0123456789/:"]
// Writes FOLDER/NAME.png + NAME.plist (a sprite sheet) and FOLDER/NAME_font.png +
// NAME_font.fnt (a bitmap font rendered from the TrueType face).
#include "BitmapFontWriter.h"
#include "DemoSheet.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Returns the exit status so that main can return the call directly. 2 marks a wrong command line,
// while failed writes give 1.
int usage()
{
    std::fprintf(stderr,
        "usage: artgen --out FOLDER [--name NAME] [--font FACE] [--size POINTS] "
        "[--outline POINTS] [--chars TEXT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, name = "demo", font = "DejaVu Sans";
    // The printable ASCII characters from space to tilde, 95 in all.
    std::string chars = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                        "abcdefghijklmnopqrstuvwxyz{|}~";
    // strtof gives 0 for text that is no number. The check after the loop refuses that as a size,
    // while an outline of 0 just means no stroke.
    float size = 24.f, outline = 0.f;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Options come in pairs, so a last argument without a value ends in the usage text,
        // whatever it is.
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (arg == "--out")
            out = value;
        else if (arg == "--name")
            name = value;
        else if (arg == "--font")
            font = value;
        else if (arg == "--size")
            size = std::strtof(value.c_str(), nullptr);
        else if (arg == "--outline")
            outline = std::strtof(value.c_str(), nullptr);
        else if (arg == "--chars")
            chars = value;
        else
            return usage();
    }
    // The name becomes file names inside the folder: no separators.
    if (out.empty() || name.empty() || name.find('/') != std::string::npos || size <= 0.f)
        return usage();
    // With an error code the call does not throw, and a folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(out, ec);

    std::string error;
    if (!artgen::writeDemoSheet(out, name, error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    // The "_font" suffix keeps the font's PNG from overwriting the sheet's, as both go into the
    // same folder. If this step fails, the sheet files stay.
    if (!artgen::writeBitmapFont(out, name + "_font", font, size, outline, chars, error)) {
        std::fprintf(stderr, "artgen: %s\n", error.c_str());
        return 1;
    }
    std::printf("artgen: wrote %s/%s.png, %s.plist, %s_font.png, %s_font.fnt\n", out.c_str(), name.c_str(),
        name.c_str(), name.c_str(), name.c_str());
    return 0;
}
