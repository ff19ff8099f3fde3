#pragma once

#include <string>

// The grade thresholds of ISO/IEC 15416 and 15415 as this grader applies
// them: 4 is A, 0 is F.
namespace grading {

int SymbolContrastGrade(double sc);
int ReflectanceGrade(double rmin, double rmax); // Rmin at most half of Rmax
int EdgeContrastGrade(double ecmin);
int ModulationGrade(double mod);
int DefectsGrade(double defects);
int DecodabilityGrade(double v);
int YieldGrade(double yield);
int UnusedCorrectionGrade(double uec);

// A for 4 down to F for 0; an average is rounded as a verifier reports it
// (3.5 and above is A, and so on).
char GradeLetter(double grade);

} // namespace grading
