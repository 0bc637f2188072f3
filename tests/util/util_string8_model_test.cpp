// Random edits of util_string8 checked against std::string, with the terminator and the
// zero tail checked after every step (the sanitizer build catches any stray access).
#include "util/util_string8.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

std::string text(const util_string8& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

// The blank rule: bytes up to 32 as unsigned bytes, or the given byte.
bool trims(char c, char t)
{
    // Without the cast, a byte such as 0x80 would be negative where char is signed and would count
    // as a blank.
    return t == 0 ? static_cast<unsigned char>(c) <= 32 : c == t;
}

// The scan starts at the terminator and runs to the end of the capacity, so bytes left behind by a
// shortening edit are caught even though the text itself matches.
void expectIntact(const util_string8& s, const std::string& model, int step)
{
    ASSERT_EQ(text(s), model) << "step " << step;
    const char* p = s.c_str();
    for (unsigned long i = static_cast<unsigned long>(s.GetLength()); i < s.GetCapacity(); ++i)
        ASSERT_EQ(p[i], 0) << "step " << step << " byte " << i;
}

TEST(util_string8_model, RandomEditsMatchAStandardString)
{
    // The fixed seed makes a build repeat the same edits, so the step number in a message is
    // enough to find a failure again.
    std::mt19937 rng(20140105);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char alphabet[] = "ab \t\x80xyz";
    util_string8 s;
    std::string model;
    for (int step = 0; step < 4000; ++step) {
        int length = static_cast<int>(model.size());
        // Both values run from -1 to length + 1. For a length of 5 that is -1 to 6, so positions
        // before the start, at the end and past it all turn up.
        int pos = pick(length + 3) - 1;
        int n = pick(length + 3) - 1;
        switch (pick(8)) {
        case 0: {
            // The - 1 leaves out the literal's own terminator. A zero byte must not get into the
            // model, since pieces and needles are passed as zero-terminated text.
            char c = alphabet[pick(sizeof alphabet - 1)];
            s += c;
            model += c;
            break;
        }
        case 1: {
            std::string piece(static_cast<size_t>(pick(40)), alphabet[pick(sizeof alphabet - 1)]);
            s += piece.c_str();
            model += piece;
            break;
        }
        case 2:
            s.Delete(pos, n);
            // Delete ignores a position outside the text, while erase would throw for one past the
            // end. A count that is too large is clipped by both.
            if (pos >= 0 && pos < length && n > 0)
                model.erase(static_cast<size_t>(pos), static_cast<size_t>(n));
            break;
        case 3: {
            char t = pick(2) ? 0 : 'a';
            s.TrimRight(t);
            while (!model.empty() && trims(model.back(), t))
                model.pop_back();
            break;
        }
        case 4: {
            char t = pick(2) ? 0 : 'a';
            s.TrimLeft(t);
            size_t i = 0;
            while (i < model.size() && trims(model[i], t))
                ++i;
            model.erase(0, i);
            break;
        }
        case 5: {
            util_string8 out;
            s.Mid(out, pos, n);
            std::string expected;
            // Mid takes the rest for a count of 0 and gives nothing when the range passes the end:
            // with length 5, (3, 2) is valid and (3, 3) is empty. The test also keeps model.substr
            // from throwing.
            if (pos >= 0 && n >= 0 && pos + n < length + 1)
                expected = model.substr(
                    static_cast<size_t>(pos), n == 0 ? std::string::npos : static_cast<size_t>(n));
            ASSERT_EQ(text(out), expected) << "step " << step;
            util_string8 sub = s.substr(pos, n);
            // Unlike Mid, substr clips a long count and gives nothing for a count of 0.
            std::string expectedSub = pos >= 0 && pos <= length && n > 0
                ? model.substr(static_cast<size_t>(pos), static_cast<size_t>(n))
                : "";
            ASSERT_EQ(text(sub), expectedSub) << "step " << step;
            break;
        }
        case 6: {
            // Taking the needle from the model makes hits common; random text would mostly miss.
            // It is never empty, because pick(length) stays below the length.
            std::string needle = model.empty() ? "a" : model.substr(static_cast<size_t>(pick(length)), 2);
            size_t at = pos < 0 ? model.find(needle) : model.find(needle, static_cast<size_t>(pos));
            int expected = pos >= length ? -1 : at == std::string::npos ? -1 : static_cast<int>(at);
            ASSERT_EQ(s.Find(needle.c_str(), pos), expected) << "step " << step;
            break;
        }
        default:
            // Emptying is rare, so the string has time to grow through several capacities between
            // resets.
            if (pick(20) == 0) {
                s.Empty();
                model.clear();
            }
            break;
        }
        expectIntact(s, model, step);
    }
}

} // namespace
