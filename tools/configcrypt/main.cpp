// configcrypt: encrypts and decrypts configuration files in the layout the game's
// configuration loader reads (XXTEA with a final length word), with the game key of this
// build unless another is given.

#include "engine/crypto/Xxtea.h"
#include "host/UtilExt.h"
#include "util/util_json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

// Status 1 means the work could not be done, 2 that the command line was not accepted, so a
// calling script can tell the two apart.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The stream is a parameter because requested help goes to standard output, while the text after a
// mistake goes to standard error and stays out of any piped result.
void printUsage(std::ostream& out)
{
    out << "usage: configcrypt encrypt [--key KEY | --key-file FILE] [--raw] INPUT OUTPUT\n"
           "       configcrypt decrypt [--key KEY | --key-file FILE] INPUT OUTPUT\n"
           "\n"
           "Without a key option the game key of this build is used. Only the first 16 bytes\n"
           "of a key count; a shorter key is padded with zero bytes. encrypt refuses input\n"
           "that is not JSON unless --raw is given. OUTPUT may be - for standard output.\n";
}

int usageError(const std::string& message)
{
    std::cerr << "configcrypt: " << message << "\n";
    printUsage(std::cerr);
    return kUsage;
}

int failure(const std::string& message)
{
    std::cerr << "configcrypt: " << message << "\n";
    return kFailed;
}

// Returns nullopt and fills error on failure. An empty file is not a failure here: it gives an
// empty string, which main then judges for itself, both for the key and for the input.
std::optional<std::string> readFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    return data;
}

// Writes next to the target and renames, so a failed write never leaves half a file
// where the game will look for one.
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error)
{
    if (path == "-") {
        std::cout.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Flushing before the test brings out an error that would otherwise stay hidden in the
        // buffer.
        std::cout.flush();
        if (!std::cout) {
            error = "cannot write to standard output";
            return false;
        }
        return true;
    }
    // The temporary name extends the target path, so both lie in the same directory and the rename
    // does not have to cross file systems.
    const std::string temporary = path + ".configcrypt-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create " + temporary + ": " + std::strerror(errno);
            return false;
        }
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // Closing flushes the last buffered bytes, so the test below also sees a failure such as a
        // full disk, and the file is closed before it is renamed.
        out.close();
        if (!out) {
            error = "cannot write " + temporary;
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The two key fields are optional so that a key not given differs from an empty one: --key with an
// empty value is refused later instead of falling back to the game key. files holds INPUT, then
// OUTPUT.
struct Options {
    std::string command;
    std::optional<std::string> key;
    std::optional<std::string> keyFile;
    bool raw = false;
    std::vector<std::string> files;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printUsage(std::cout);
            return 0;
        }
        // The next argument is taken as the value whatever it looks like, so a key may begin with
        // a dash. A repeated option overwrites the earlier value.
        if (arg == "--key" || arg == "--key-file") {
            if (i + 1 >= argc)
                return usageError(arg + " needs a value");
            (arg == "--key" ? options.key : options.keyFile) = argv[++i];
        } else if (arg == "--raw") {
            options.raw = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // A lone "-" has size 1 and does not come here; it is kept as a file name, which is
            // how standard output is chosen.
            return usageError("unknown option " + arg);
        } else if (options.command.empty()) {
            options.command = arg;
        } else {
            options.files.push_back(arg);
        }
    }
    // The combinations are checked only after the loop, so options may stand before, between or
    // after the command and the files.
    if (options.command != "encrypt" && options.command != "decrypt")
        return usageError(
            options.command.empty() ? "no command given" : "unknown command " + options.command);
    if (options.files.size() != 2)
        return usageError("expected INPUT and OUTPUT");
    if (options.key && options.keyFile)
        return usageError("give either --key or --key-file, not both");
    if (options.raw && options.command != "encrypt")
        return usageError("--raw only applies to encrypt");

    std::string error;
    std::string key = getGameTeaKey();
    if (options.key) {
        key = *options.key;
    } else if (options.keyFile) {
        auto text = readFile(*options.keyFile, error);
        if (!text)
            return failure(error);
        // A key file usually ends with a line break that is not part of the key.
        while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
            text->pop_back();
        key = *text;
    }
    // Also catches a key file that held nothing but line breaks, since those were stripped above.
    if (key.empty())
        return failure("the key is empty");

    const std::string& input = options.files[0];
    const std::string& output = options.files[1];
    auto data = readFile(input, error);
    if (!data)
        return failure(error);
    if (data->empty())
        return failure(input + " is empty");
    // This is a view into data, not a copy, so data must stay alive and unchanged until the cipher
    // call has returned.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(data->data()), data->size());
    const engine::XxteaKey teaKey = engine::makeXxteaKey(key);

    std::vector<std::uint8_t> result;
    if (options.command == "encrypt") {
        util_json check;
        check.init(data->data(), data->size());
        // An empty result from init is taken to mean that the input did not parse. With --raw the
        // outcome is ignored.
        if (!options.raw && check.isEmpty())
            return failure(input + " is not valid JSON (use --raw to encrypt it anyway)");
        // The input is known not to be empty here, so an empty result can only be a refusal. The
        // layout must match the one passed to xxteaDecrypt below, or files would not survive a
        // round trip.
        result = engine::xxteaEncrypt(bytes, teaKey, engine::XxteaLayout::WithLength);
        if (result.empty())
            return failure(input + " is too large to encrypt");
    } else {
        auto plain = engine::xxteaDecrypt(bytes, teaKey, engine::XxteaLayout::WithLength);
        if (!plain)
            return failure(input + " does not decipher with this key (wrong key, or not encrypted)");
        result = std::move(*plain);
    }
    // The output is first touched here, after the whole input has been read and converted, so a
    // failed conversion leaves an old file alone and INPUT and OUTPUT may name the same file.
    if (!writeFile(output, result, error))
        return failure(error);
    return 0;
}
