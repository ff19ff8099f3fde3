#pragma once

#include <array>
#include <cstdint>

#include "render/ClusterPatterns.h"

// The symbol characters of the three clusters as 17 module bits, the first
// module in bit 16, a set bit for a bar: the same tables as the digit
// patterns, for drawing without reading digits.
extern const std::array<std::array<uint32_t, kPatternCount>, kClusterCount> kClusterModules;

// Module bits of a width pattern of ASCII digits, the first module in the top
// bit of the result's low `modules` bits.
struct ModulePattern {
    uint32_t bits;
    int32_t modules;
};
constexpr ModulePattern PatternModules(const char *digits) {
    ModulePattern p{0, 0};
    bool bar = true;
    for (; *digits != '\0'; ++digits, bar = !bar) {
        for (int i = 0; i < *digits - '0'; ++i)
            p.bits = p.bits << 1 | (bar ? 1u : 0u);
        p.modules += *digits - '0';
    }
    return p;
}
