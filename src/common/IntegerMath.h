#pragma once

#include <cstdint>

// Mathematical floor and ceiling of a / b, also for negative numerators;
// C++ division truncates toward zero instead.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
