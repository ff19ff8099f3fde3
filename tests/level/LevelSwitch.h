#pragma once

// The level switch of the plug-in's test build (orvane_pdf417_leveltest): one
// extra export that lowers the processor level its kernels run at and
// returns the level then in effect.  The shipped plug-in has none.

#include <cstdint>

#include "zephrin_pmp.h"

extern "C" {
typedef int32_t(PMP_CALL *PDF417LowerCpuLevelFn)(int32_t level);
}

namespace levelswitch {
constexpr const char kLower[] = "PDF417LowerCpuLevel";
} // namespace levelswitch
