#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Waits; useful inside sequences.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float t) override { (void)t; }
};

} // namespace engine
