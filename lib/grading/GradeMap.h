#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ByteSink.h"
#include "GradeReport.h"
#include "Reflectance.h"

namespace grading {

// The image with each codeword tinted by its grade (green A and B, amber C and
// D, red F) and each unread one crossed out: RGB, three bytes a pixel.
std::vector<uint8_t> GradeMapPixels(const ReflectanceImage &image, const GradeReport &report);
// The same, every cell tinted by walking it point by point: the rule
// GradeMapPixels keeps to.
std::vector<uint8_t> GradeMapPixelsByWalk(const ReflectanceImage &image, const GradeReport &report);

// The same as an RGB PNG.
void WriteGradeMap(ByteSink &out, const ReflectanceImage &image, const GradeReport &report, std::optional<double> ppi);

// The same as SVG: the image, embedded as a grey PNG, under the codewords'
// cells drawn as shapes, sized in inches when ppi is known.
void WriteGradeMapSvg(ByteSink &out, const ReflectanceImage &image, const GradeReport &report,
                      std::optional<double> ppi);

} // namespace grading
