#pragma once

#include <cstdint>
#include <vector>

#include "Reflectance.h"
#include "SymbolFrame.h"

namespace grading {

// Where the samples of a run of lines fall: count samples from u0 in steps of
// step along each line.  In a frame whose rows run along the image's rows,
// every line's samples lie in the same columns, so which pixels each reads is
// worked out once for all of them.
struct LineGrid {
    double u0 = 0, step = 0;
    int count = 0;
    bool sameColumns = false;
    std::vector<int32_t> at; // the pixel, or the left of two box columns, each sample reads; -1 outside
    std::vector<float> ax;   // between two box columns: the right one's share
    int32_t first = 0, last = -1;
    std::vector<float> blend; // a line's two box rows blended, columns first to last + 1
    // Where the samples that read the image are samples from to to - 1, the
    // next column each, with the same share of the right column: a run.
    bool run = false;
    int from = 0, to = 0;
};

// What a line on a grid of the same columns is made from: the image row it
// samples, or the two box rows it blends and how; none for a line that lies
// wholly outside, which reads as paper.
struct LineSource {
    const float *top = nullptr, *bottom = nullptr;
    float ay = 0;
};

// Reflectance seen through a circular aperture at points of the symbol's
// frame; dark bars always read low (a light-on-dark symbol is read inverted),
// and what lies outside the image reads as the paper around it.
class ApertureSampler {
public:
    // diameter in pixels; 0 samples single pixels.
    ApertureSampler(const ReflectanceImage &image, const SymbolFrame &frame, double diameter, float paper);
    float At(double u, double v) const;
    // count samples from u0 in steps of step along the row at v, into line.
    void Line(double u0, double step, int count, double v, std::vector<float> &line) const;

    LineGrid Grid(double u0, double step, int count) const;
    // The same samples as Line with the grid's u0, step and count.
    void Line(LineGrid &grid, double v, std::vector<float> &line) const;
    // For a grid of the same columns: what the line at v is made from, and
    // whether two lines made from a and b are the same samples.
    LineSource Source(const LineGrid &grid, double v) const;
    bool SameSamples(const LineGrid &grid, const LineSource &a, const LineSource &b) const;
    void Line(LineGrid &grid, const LineSource &source, std::vector<float> &line) const;

private:
    float Pixel(double x, double y) const;
    float Filtered(double x, double y) const;
    void PixelRow(double x0, double dx, double y, std::vector<float> &line) const;
    void FilteredRow(double x0, double dx, double y, std::vector<float> &line) const;
    void PixelRow(const LineGrid &grid, const LineSource &source, std::vector<float> &line) const;
    void FilteredRow(LineGrid &grid, const LineSource &source, std::vector<float> &line) const;
    // Whether box rows p and q, and every row between, are made as copies of
    // the row above them: the same row, not compared.
    bool RepeatsBetween(const float *p, const float *q) const;
    const ReflectanceImage &image;
    const SymbolFrame &frame;
    float paper;
    // Box rows top and top + 1, those inside, made if not made yet.
    void MakeBoxRows(int32_t top) const;
    void MakeBoxRow(int32_t j) const;
    // The image seen through the aperture at every pixel centre of the
    // symbol's box (area-weighted disc), read between centres bilinearly: the
    // padded pixels through the taps, each tap added over a whole row at
    // once.  A row is made when a line first reads it (the rows near a row's
    // edges no scan reads are never made), and once made stays as it is.
    bool filtered = false;
    int32_t boxX = 0, boxY = 0, boxW = 0, boxH = 0, reach = 0;
    struct TapPlace {
        int dx, dy;
    };
    std::vector<TapPlace> taps;
    std::vector<float> weights, padded;
    mutable std::vector<const float *> sources;
    mutable std::vector<float> box;
    mutable std::vector<bool> made;
    std::vector<bool> boxRepeats; // row j is row j - 1 again
};

} // namespace grading
