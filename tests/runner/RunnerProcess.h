#pragma once

#include "support/RunnerProcess.h"

namespace runnertest {

using testsupport::ProcessResult;
using testsupport::runnerPath;
using testsupport::runRunner;

} // namespace runnertest
