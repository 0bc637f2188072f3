#include "host/EncryptValue.h"

// The two types scripts know; instantiated once here for the whole library.
template class EncryptValue<int>;
template class EncryptValue<bool>;
