#pragma once

#include <optional>

#include "ByteSink.h"
#include "GradeReport.h"
#include "Reflectance.h"

namespace grading {

// The image with each codeword tinted by its grade (green A and B, amber C and
// D, red F) and each unread one crossed out, as an RGB PNG.
void WriteGradeMap(ByteSink &out, const ReflectanceImage &image, const GradeReport &report, std::optional<double> ppi);

} // namespace grading
