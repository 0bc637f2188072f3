/*
 * Turns the text of an input file into a frame-ordered event list, or into one error and no
 * events. The first pass cuts the text into lines, strips comments and lets parseLine() check each
 * line by itself. After sorting by frame, a second pass walks the events as they will be replayed
 * and checks the touch and background states, which depend on earlier events. Both passes stop at
 * the first problem, and lastEventFrame() relies on the sorted order.
 */
#include "runner/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace runner {

namespace {

// Dropping '\r' lets files with Windows line ends parse. The result is a view into the same text,
// not a copy.
std::string_view trim(std::string_view s)
{
    auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The words are views into s; parseLine() relies on that to find where a word sits in its line.
// Runs of blanks yield no empty words.
std::vector<std::string_view> splitWords(std::string_view s)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > start)
            words.push_back(s.substr(start, i - start));
    }
    return words;
}

// A word as error messages quote it: control bytes shown as \xNN, so a stray escape
// sequence cannot rewrite the terminal the message lands on.
std::string printable(std::string_view word)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : word) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare below 0x20
        // and UTF-8 text would be escaped. An escape byte 0x1b comes out as \x1b.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Succeeds only if the whole text is one number that fits T: "12a" stops before the end and fails,
// as do an empty text, a leading '+' and an overflow. out may already be overwritten on failure
// ("12a" stores 12), so callers must test the result.
template <typename T> bool parseNumber(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

struct KindName {
    std::string_view name;
    InputEvent::Kind kind;
};

// Names match exactly, case included. A new kind needs a row here to be usable in a file, and a
// place in isTouch() if it carries a position.
constexpr KindName kKindNames[] = {
    { "down", InputEvent::Kind::TouchDown },
    { "move", InputEvent::Kind::TouchMove },
    { "up", InputEvent::Kind::TouchUp },
    { "cancel", InputEvent::Kind::TouchCancel },
    { "background", InputEvent::Kind::Background },
    { "foreground", InputEvent::Kind::Foreground },
    { "restart", InputEvent::Kind::Restart },
    { "screenshot", InputEvent::Kind::Screenshot },
    { "context-lost", InputEvent::Kind::ContextLost },
    { "quit", InputEvent::Kind::Quit },
};

bool isTouch(InputEvent::Kind kind)
{
    return kind == InputEvent::Kind::TouchDown || kind == InputEvent::Kind::TouchMove
        || kind == InputEvent::Kind::TouchUp || kind == InputEvent::Kind::TouchCancel;
}

// Parses one non-empty line; returns an error text without the line prefix.
std::string parseLine(std::string_view line, InputEvent& event)
{
    // words[0] exists because the caller passes a trimmed, non-empty line.
    auto words = splitWords(line);
    if (!parseNumber(words[0], event.frame) || event.frame < 0)
        return "frame number expected, got '" + printable(words[0]) + "'";
    if (words.size() < 2)
        return "event expected after the frame number";

    auto known = std::find_if(
        std::begin(kKindNames), std::end(kKindNames), [&](const KindName& k) { return k.name == words[1]; });
    if (known == std::end(kKindNames))
        return "unknown event '" + printable(words[1]) + "'";
    event.kind = known->kind;
    const std::string name(words[1]);

    if (isTouch(event.kind)) {
        // The count includes frame and name: "10 down 100 200" has four words, a touch id makes
        // five. Without one the id stays 0.
        if (words.size() < 4 || words.size() > 5)
            return name + " wants X Y and an optional touch id";
        // from_chars accepts "inf" and "nan" as floats, so finiteness is tested separately.
        // Negative positions pass.
        if (!parseNumber(words[2], event.x) || !parseNumber(words[3], event.y) || !std::isfinite(event.x)
            || !std::isfinite(event.y))
            return name + " wants numeric X Y, got '" + printable(words[2]) + " " + printable(words[3]) + "'";
        if (words.size() == 5 && (!parseNumber(words[4], event.touchId) || event.touchId < 0))
            return "touch id must be a whole number of 0 or more, got '" + printable(words[4]) + "'";
        return {};
    }
    if (event.kind == InputEvent::Kind::Screenshot) {
        // The path is the rest of the line, so it may hold spaces.
        auto afterName = static_cast<size_t>(words[1].data() - line.data()) + words[1].size();
        // In "30 screenshot out/a b.png" the name starts at 3 and is 10 long, so the path is taken
        // from offset 13 and trimmed to "out/a b.png".
        event.path = std::string(trim(line.substr(afterName)));
        if (event.path.empty())
            return "screenshot wants a file path";
        return {};
    }
    if (words.size() != 2)
        return name + " takes no arguments";
    return {};
}

} // namespace

InputScript parseInputScript(std::string_view text)
{
    InputScript script;
    int lineNumber = 0;
    size_t pos = 0;
    // The last line may lack a newline; pos then becomes size + 1, which ends the loop. An empty
    // text counts as one blank line and gives no events and no error.
    while (pos <= text.size()) {
        auto newline = text.find('\n', pos);
        auto raw
            = text.substr(pos, newline == std::string_view::npos ? std::string_view::npos : newline - pos);
        pos = newline == std::string_view::npos ? text.size() + 1 : newline + 1;
        ++lineNumber;

        // A NUL would cut every message quoting the line, and no text file holds one.
        if (auto nul = raw.find('\0'); nul != std::string_view::npos) {
            script.error = "line " + std::to_string(lineNumber) + ": NUL byte at column "
                + std::to_string(nul + 1) + " (not a text file?)";
            script.events.clear();
            return script;
        }
        // The comment is cut before the words are looked at, so a screenshot path cannot contain
        // '#'.
        auto line = raw.substr(0, raw.find('#'));
        line = trim(line);
        if (line.empty())
            continue;
        InputEvent event;
        // Kept because sorting loses the file position that the second pass needs for its
        // messages.
        event.line = lineNumber;
        if (auto error = parseLine(line, event); !error.empty()) {
            script.error = "line " + std::to_string(lineNumber) + ": " + error;
            script.events.clear();
            return script;
        }
        script.events.push_back(std::move(event));
    }

    // Stable, so a down and an up of one touch in the same frame stay in the order written.
    std::stable_sort(script.events.begin(), script.events.end(),
        [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });

    // Replay order, not file order, decides whether a touch is down or the game is in
    // the background.
    std::set<int> down;
    bool inBackground = false;
    for (const auto& e : script.events) {
        auto at = "line " + std::to_string(e.line) + ": ";
        if (e.kind == InputEvent::Kind::Background || e.kind == InputEvent::Kind::Foreground) {
            bool goingBack = e.kind == InputEvent::Kind::Background;
            // Equal means no change of state: background when already there, or foreground when
            // already in front.
            if (goingBack == inBackground) {
                script.error = at
                    + (goingBack ? "background while already in the background"
                                 : "foreground while not in the background");
                break;
            }
            inBackground = goingBack;
            continue;
        }
        if (!isTouch(e.kind))
            continue;
        auto prefix = at + "touch " + std::to_string(e.touchId);
        if (e.kind == InputEvent::Kind::TouchDown) {
            // insert() reports false in second when the id is already in the set.
            if (!down.insert(e.touchId).second) {
                script.error = prefix + " goes down while it is already down";
                break;
            }
        } else if (!down.count(e.touchId)) {
            script.error = prefix + " is not down";
            break;
        } else if (e.kind != InputEvent::Kind::TouchMove) {
            // Up and cancel both release the id, so it may go down again later. A touch still down
            // at the end is accepted.
            down.erase(e.touchId);
        }
    }
    if (!script.error.empty())
        script.events.clear();
    return script;
}

int lastEventFrame(const InputScript& script)
{
    // back() is the latest event thanks to the sort. A rejected script also gives 0, its list
    // being empty. For a headless run without a frame count or watching, a last event at frame 200
    // stretches the default 60 frames to 200.
    return script.events.empty() ? 0 : script.events.back().frame;
}

} // namespace runner
