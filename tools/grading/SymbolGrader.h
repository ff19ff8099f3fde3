#pragma once

#include "GradeReport.h"
#include "Reflectance.h"

namespace grading {

// Finds, reads and grades the one PDF417 symbol of the image.  A symbol that
// is missing or does not decode is a report with found or decoded false and
// the reason, not an exception.
GradeReport GradeSymbol(const ReflectanceImage &image, const GradeOptions &options = {});

} // namespace grading
