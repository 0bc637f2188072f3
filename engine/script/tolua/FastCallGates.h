#pragma once

// Gates of the fast bound calls (toluaext.lua): the shim of a method that some
// implementation turns into a way back into Lua asks its gate first, and leaves the call
// to the classic binding when the gate says no.

namespace engine {
class Node;
}

// Whether node's setPosition(point), where every position change ends, is a leaf.
// SortNode, SortLayer and perspectiveNode call position handlers from theirs; the exact
// classes listed in the definition were read and found to keep Node's or Sprite's, which
// only store and mark dirty. Any other class (one of those three, a subclass, a class
// added later) takes the classic path.
bool toluaext_position_is_leaf(const engine::Node* node);
