#pragma once

// The allocation switch of the plug-in's test build (orvane_pdf417_alloctest):
// two extra exports that fail one chosen allocation made inside the library
// and count the blocks it holds.  The shipped plug-in has neither.

#include <cstdint>

#include "zephrin_pmp.h"

extern "C" {

struct PDF417AllocationState {
    int32_t fired; // the armed allocation was reached and failed
    int32_t live;  // blocks allocated and not yet released
};

// The failAt-th allocation from now throws std::bad_alloc; 0 disarms.
typedef void(PMP_CALL *PDF417AllocationArmFn)(int32_t failAt);
typedef void(PMP_CALL *PDF417AllocationReadFn)(PDF417AllocationState *state);
}

namespace allocswitch {
constexpr const char kArm[] = "PDF417AllocationArm";
constexpr const char kRead[] = "PDF417AllocationRead";
} // namespace allocswitch
