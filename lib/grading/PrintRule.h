#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "PrintModel.h"

namespace grading {

// The print model's rule, as plain loops over sub-dots and pixels: what
// SimulatePrint must equal float for float.
ReflectanceImage SimulatePrintByRule(const RasterView &image, const PrintSettings &settings);

// The steps the rule and SimulatePrint share.
constexpr int kSubDots = 4; // per dot on each axis

// A gain of total sub-dots, split between the two sides of a bar: before
// (left or up) takes the smaller half of an odd gain, and of an odd loss the
// larger.
struct GainSplit {
    long total = 0, before = 0, after = 0;
};
GainSplit SplitGain(double gainDots);

// How many of each pixel's kSubDots x kSubDots sub-dots are inked, row after row.
using Coverage = std::vector<uint16_t>;

std::vector<float> GaussianKernel(double sigma);

// Ink and paper from the coverage, with voids drawn from random.
ReflectanceImage Inked(const Coverage &count, int32_t width, int32_t height, const PrintSettings &settings,
                       std::mt19937 &random);
// Seeded noise from random, clamped to 0..1.
void AddNoise(ReflectanceImage &print, const PrintSettings &settings, std::mt19937 &random);

} // namespace grading
