#pragma once

#include <cstddef>
#include <cstdint>

// The Reed-Solomon code of ISO/IEC 15438 as its rule: the generator
// polynomials and the textbook shift register.  The vector kernels compute
// the same remainder and are tested against this one.

constexpr int32_t kRsPrime = 929;
constexpr int32_t kRsLevels = 9;
constexpr int32_t kRsMaxEcc = 512;

// Coefficients a0..a(k-1) of (x - 3)(x - 3^2)...(x - 3^k) mod 929, lowest
// power first, without the leading 1; k = 2^(level + 1), level 0..8.
const int32_t *GeneratorCoefficients(int32_t level);

// c0..c(k-1) of -R(x), R the remainder of x^k D(x) by the generator, D the n
// codewords at data with the first at the highest power, into out[j * step]
// for j = 0..k-1 (step -1 writes them from the last to the first).  Level
// 0..8; the data are codewords, 0..928.
void TextbookRemainder(const int32_t *data, size_t n, int32_t level, int32_t *out, ptrdiff_t step);
