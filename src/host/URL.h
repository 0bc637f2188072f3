#pragma once

#include <string>

// Form-style URL coding for scripts. The argument is taken by reference so that the
// binding hands it back to scripts as a second result; neither function changes it.

// Letters and digits stay, white space becomes '+', every other byte becomes '%' and two
// upper-case hexadecimal digits.
std::string urlEncoding(std::string& s);

// '%' and two hexadecimal digits become the byte they name, '+' becomes a blank, every
// other byte is copied. A '%' without two hexadecimal digits after it is copied as it
// stands, so text ending in '%' or '%4' never reads past its end.
std::string urlDecoding(std::string& s);
