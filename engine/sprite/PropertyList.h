#pragma once

#include <cstddef>
#include <string>

namespace engine {

class Dictionary;

// Reads an XML or binary property list whose root is a dictionary into engine objects:
// dictionaries become Dictionary, arrays Array, strings StringObject; numbers, booleans
// and dates become StringObject holding their text ("12", "0.5", "true"), as sheet
// readers expect. Returns an auto-released dictionary, or null (with a log line naming
// the file) when the file is missing, unparsable or not a dictionary. Main thread.
Dictionary* dictionaryWithContentsOfFile(const std::string& fileName);
Dictionary* dictionaryWithPropertyListData(const char* data, std::size_t length);

} // namespace engine
