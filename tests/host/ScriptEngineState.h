#pragma once

#include "support/ScriptEngineFixture.h"

namespace hosttest {

using ScriptEngineState = testsupport::ScriptEngineFixture;

} // namespace hosttest
