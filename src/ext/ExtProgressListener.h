#pragma once

namespace engine {
class Node;
}

// A native listener told when a progress widget's animated change ends, before the
// script handler. Nothing in the system sets one; native game code may.
class ExtProgressListener {
public:
    virtual ~ExtProgressListener() = default;
    virtual void onProgressEnd(engine::Node* widget) = 0;
};
