#pragma once

#include <string>

#include "GradeReport.h"

namespace grading {

// The report a person reads: each parameter with its value and grade, the
// overall grade, the practice checks, and the message or why not.
std::string ReportText(const GradeReport &report);

// The same as JSON; the schema is in docs/grading.md ("JSON").
std::string ReportJson(const GradeReport &report);

} // namespace grading
