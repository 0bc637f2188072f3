#pragma once

#include "vuRori/animRecords.h"

#include "engine/math/Geometry.h"

#include <string>

class vuRoriNode;

// Native listener of a playback node, called before the matching script event. The
// node does not own it.
class vuRoriNodeListenter {
public:
    virtual ~vuRoriNodeListenter() = default;
    virtual void onSectionEnded(vuRoriNode* node, int id, const std::string& section) = 0;
    virtual void onAnchor(vuRoriNode* node, int id, const std::string& anchor) = 0;
    // The matrix has tx = ty = 0 and the sprite's flips folded into a, d, b, c.
    virtual void onComponent(
        vuRoriNode* node, int id, int imageId, const engine::Point& position, const animMATRIX& matrix)
        = 0;
};
