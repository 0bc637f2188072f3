#pragma once

// The empty base of the integer shapes.
class util_shape { };
