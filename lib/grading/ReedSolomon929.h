#pragma once

#include <cstdint>
#include <vector>

// Error and erasure correction of a whole symbol over GF(929), generator
// roots 3^1 .. 3^d, codeword 0 the highest power.
namespace grading {

struct Correction {
    bool ok = false;
    int erasures = 0;
    int errors = 0; // wrong codewords found where no erasure was given
};

// Corrects codewords in place; erasures are positions whose values are
// unknown (any value may stand there).  Fails, leaving the codewords as they
// were, when e + 2t exceeds the d check codewords or the result does not check.
Correction CorrectCodewords(std::vector<int> &codewords, const std::vector<int> &erasures, int checkCount);

// The check codewords of data, as an encoder appends them (for tests and the
// notional damage of a print).
std::vector<int> CheckCodewords(const std::vector<int> &data, int checkCount);

} // namespace grading
