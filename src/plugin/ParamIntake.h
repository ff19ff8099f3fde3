#pragma once

#include <cstdint>

#include "params/PMPGenParamValue.h"

// Copies the host's run of records into an owned list, in the host's order.
// Nothing in the result refers to host memory.
ParamList ParamListFromHost(const PMPGenParam *records, uint32_t count);
