#pragma once

#include <initializer_list>
#include <variant>

namespace download {

using ScriptArgument = std::variant<const char*, int>;

// Calls a script handler on the main thread with strings and ints, in order, through
// the current script engine's Lua stack, and clears the stack afterwards. Errors inside
// the handler are logged by the script engine. Nothing happens without a script engine.
void callScriptHandler(int handler, std::initializer_list<ScriptArgument> arguments);

// Drops a handler from the script engine's registry. Main thread.
void removeScriptHandler(int handler);

} // namespace download
