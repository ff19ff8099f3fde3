#pragma once

#include <cmath>

namespace grading {

// Where a symbol lies in the image: u runs along its rows from the start
// pattern's leading edge, v down its start edge from the top of the first
// row, both in pixels.  Turns by a multiple of 90 degrees and skew are both
// only the direction of the two axes.
struct SymbolFrame {
    double originX = 0, originY = 0;
    double ux = 1, uy = 0; // unit vector along a row
    double vx = 0, vy = 1; // unit vector down the symbol
    double width = 0;      // start edge to stop edge, pixels
    double height = 0;     // first row top to last row bottom, pixels
    double module = 1;     // X, pixels
    bool inverted = false; // light bars on dark
    int quarterTurns = 0;  // how far the symbol is turned clockwise
    double skewDegrees = 0;

    double X(double u, double v) const { return originX + u * ux + v * vx; }
    double Y(double u, double v) const { return originY + u * uy + v * vy; }
};

} // namespace grading
