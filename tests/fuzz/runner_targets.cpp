/*
 * Parses arbitrary bytes as an input script and traps when an event has a smaller frame than the
 * one before it; equal frames pass.
 */
#include "fuzz/FuzzTargets.h"

#include "runner/InputScript.h"

#include <string_view>

namespace fuzz {

int runnerInput(const std::uint8_t* data, std::size_t size)
{
    runner::InputScript script
        = runner::parseInputScript(std::string_view(reinterpret_cast<const char*>(data), size));
    // Accepted files are ordered by frame.
    for (std::size_t i = 1; i < script.events.size(); ++i)
        if (script.events[i].frame < script.events[i - 1].frame)
            __builtin_trap();
    (void)runner::lastEventFrame(script);
    return 0;
}

} // namespace fuzz
