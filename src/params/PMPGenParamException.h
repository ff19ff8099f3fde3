#pragma once

#include <cstdint>

// Raised by the parameter values and their access, and by the intake of the
// host's records.  reason 1: read as a type other than the one held; 2: name
// not in the list.  The boundary reports both alike.
struct PMPGenParamException {
    int32_t reason;
};

constexpr int32_t kParamWrongType = 1;
constexpr int32_t kParamMissing = 2;
