#pragma once

#include "compaction/Codewords.h"

// Number of error-correction codewords of a level: 2^(level + 1).
int32_t EccCodewordCount(int32_t level);

// Reed-Solomon error correction over GF(929).  The generator coefficients
// are constant tables (GeneratorCoefficients in ReedSolomonRule.h).
class PDF417ReedSolomon {
public:
    virtual ~PDF417ReedSolomon() = default;

    // output: c0..c(k-1), the coefficients of -R(x); the symbol carries them
    // from the last to the first.  Data are codewords, 0..928; no codewords
    // outside levels 0..8.
    virtual void ComputeErrorCorrection(const Codewords &data, int32_t level, Codewords &output);
    // The same codewords appended to the data in symbol order, last first,
    // without an array of their own.
    void AppendErrorCorrection(Codewords &codewords, int32_t level) const;
};
