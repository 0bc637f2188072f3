#pragma once

// Operator-new calls made so far in this process (see allocation_count.cpp).
unsigned long long benchAllocationCount();
