#pragma once

#include <string>
#include <vector>

namespace engine {

class Node;

// The list types of native signatures, as scripts know them: StringList, ByteList and
// NodeList. The same aliases may be declared elsewhere (the HTTP request has the first
// two); identical alias declarations are one type.
using StringList = std::vector<std::string>;
using ByteList = std::vector<char>;
using NodeList = std::vector<Node*>;

} // namespace engine
