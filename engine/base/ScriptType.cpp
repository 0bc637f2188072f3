/*
 * Answers which script engine is current through one installable callback, or None while none is
 * set.
 */
#include "engine/base/ScriptType.h"

namespace engine {

namespace {
ScriptTypeQuery& query()
{
    static ScriptTypeQuery s_query;
    return s_query;
}
}

void setScriptTypeQuery(ScriptTypeQuery q)
{
    query() = std::move(q);
}

ScriptType currentScriptType()
{
    return query() ? query()() : ScriptType::None;
}

} // namespace engine
