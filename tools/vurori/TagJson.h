#pragma once

#include "vuRori/vurori_tag.h"

#include <string>
#include <vector>

// Tag lists as JSON: an array of objects, one per tag, each with a "type" name and the
// tag's fields. The end marker is implied and added by the writer.
namespace vurori_tool {

std::string tagListToJson(const vurori_tag* first);
std::string tagListToText(const vurori_tag* first);
// Tags built from JSON text, in order; empty with an error message on bad input.
std::vector<vurori_tag*> tagsFromJson(const std::string& json, std::string* error);

} // namespace vurori_tool
