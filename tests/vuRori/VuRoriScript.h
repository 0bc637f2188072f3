#pragma once

#include "support/ScriptEngineFixture.h"

namespace vuroritest {

using ScriptFixture = testsupport::ScriptEngineFixture;

} // namespace vuroritest
