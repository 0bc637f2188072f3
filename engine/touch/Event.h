#pragma once

#include "engine/base/Ref.h"

namespace engine {

// Passed with every touch callback; carries nothing the system reads.
class Event : public Ref { };

} // namespace engine
