#pragma once

#include <string>

#include "GradeReport.h"

namespace grading {

// The report a person reads: each parameter with its value and grade, the
// overall grade, the practice checks, and the message or why not.
std::string ReportText(const GradeReport &report);

// The same as JSON; the schema is in the README ("pdf417-grade --json").
std::string ReportJson(const GradeReport &report);

} // namespace grading
