/*
 * Turns measured values into grades by fixed thresholds, and a grade, whole or averaged, into its
 * letter. A value that is not a number fails each comparison and so gets 0, or F.
 */
#include "Grades.h"

namespace grading {

namespace {

// Thresholds for A, B, C and D, highest first; at or above one is that grade.
int AtLeast(double value, double a, double b, double c, double d) {
    return value >= a ? 4 : value >= b ? 3 : value >= c ? 2 : value >= d ? 1 : 0;
}

} // namespace

int SymbolContrastGrade(double sc) { return AtLeast(sc, 0.70, 0.55, 0.40, 0.20); }
int ReflectanceGrade(double rmin, double rmax) { return rmin <= 0.5 * rmax ? 4 : 0; }
int EdgeContrastGrade(double ecmin) { return ecmin >= 0.15 ? 4 : 0; }
int ModulationGrade(double mod) { return AtLeast(mod, 0.70, 0.60, 0.50, 0.40); }
// Here less is better, so value and thresholds are negated to fit AtLeast: 0.18 becomes -0.18,
// misses -0.15, reaches -0.20 and gets 3.
int DefectsGrade(double defects) { return AtLeast(-defects, -0.15, -0.20, -0.25, -0.30); }
int DecodabilityGrade(double v) { return AtLeast(v, 0.62, 0.50, 0.37, 0.25); }
int YieldGrade(double yield) { return AtLeast(yield, 0.71, 0.64, 0.57, 0.50); }
int UnusedCorrectionGrade(double uec) { return AtLeast(uec, 0.62, 0.50, 0.37, 0.25); }

char GradeLetter(double grade) {
    return grade >= 3.5 ? 'A' : grade >= 2.5 ? 'B' : grade >= 1.5 ? 'C' : grade >= 0.5 ? 'D' : 'F';
}

} // namespace grading
