#pragma once

#include <functional>

namespace engine {

// Which script engine was current when an object was made. Nodes record it at
// construction (the table view sends click events only when it was Lua).
enum class ScriptType { None = 0, Lua = 1 };

// The script engine installs a query; without one every object records None.
using ScriptTypeQuery = std::function<ScriptType()>;
void setScriptTypeQuery(ScriptTypeQuery query);
ScriptType currentScriptType();

} // namespace engine
