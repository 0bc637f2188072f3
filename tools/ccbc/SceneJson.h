#pragma once

#include "engine/ccb/SceneFile.h"

#include <string>

// The readable JSON form of a scene file (see tools/ccbc/README.md).
namespace ccbc {

bool sceneFromJson(const std::string& text, engine::scenefile::Document& doc, std::string& error);
std::string sceneToJson(const engine::scenefile::Document& doc);

} // namespace ccbc
