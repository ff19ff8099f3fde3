#pragma once

#include <vector>

#include "ApertureSampler.h"
#include "SymbolFrame.h"

namespace grading {

// One symbol character as one scan saw it.
struct CharacterScan {
    int codeword = -1; // -1 when not decoded in the expected cluster
    int cluster = -1;  // the cluster its widths imply, -1 for none
    double decodability = 0;
    double ecmin = 0;
    double defects = 0;         // largest element non-uniformity, not yet divided by SC
    double left = 0, right = 0; // u of its leading edge and of the next character's
};

// The ISO/IEC 15416 parameters of one scan reflectance profile across one
// symbol row, and what it read.
struct ProfileScan {
    double rmin = 0, rmax = 0, sc = 0, threshold = 0;
    double ecmin = 0, mod = 0, defects = 0, decodability = 0;
    bool edgesOk = false; // the element count matched the row's pattern
    int grade = 0;        // lowest parameter grade, decode included
    int startGrade = 0, stopGrade = 0;
    // Slots: left row indicator, the data columns, right row indicator.
    std::vector<CharacterScan> characters;
    CharacterScan start, stop;
    double firstBar = 0, lastBar = 0; // u of the start's leading and the stop's trailing edge
};

// A bar or a space of a profile, between the threshold's crossings.
struct ProfileElement {
    bool bar = false;
    double begin = 0, end = 0; // u of its edges
    float reflectance = 0;     // a bar's lowest, a space's highest
    float ern = 0;             // its element non-uniformity
};

// Where a profile's edges are: at the global threshold, as ISO/IEC 15416
// measures; or, for reading only, halfway between the darkest and lightest
// points within two modules, which finds narrow spaces that ink has nearly
// closed.
enum class Edges { Global, Local };

// What a profile is analysed for: its parameters and grades, or only what it
// reads (each character's codeword and cluster, and where it lies), which
// leaves its elements' reflectances, edge contrast, modulation, defects and
// grades 0.
enum class Analysis { Grade, Read };

// Analyses a profile sampled from u0 in steps of step (a quarter module),
// across a row of columns data columns whose characters should be of cluster
// (-1: any).
ProfileScan AnalyseProfile(const std::vector<float> &profile, double u0, double step, int columns, int cluster,
                           Edges edges = Edges::Global);

// AnalyseProfile into scan, for profile after profile: the buffers it needs
// are kept from one to the next.
class ProfileAnalyser {
public:
    void Analyse(const std::vector<float> &profile, double u0, double step, int columns, int cluster, Edges edges,
                 ProfileScan &scan, Analysis what = Analysis::Grade);

private:
    std::vector<ProfileElement> elements;
    std::vector<float> local;
    std::vector<size_t> bars;
};

// The grade of one character within its profile.
int CharacterGrade(const ProfileScan &scan, const CharacterScan &character);

// The profiles along a frame's rows, a quarter module apart from 2 X before
// the start pattern's leading edge to 2 X past the stop's trailing edge, each
// analysed; a line that repeats the one before sample for sample (the pixel
// rows within a symbol row, clean or away from its edges) is given the
// analysis it had.
class RowProfiles {
public:
    RowProfiles(const ApertureSampler &sampler, const SymbolFrame &frame, int columns, Edges edges = Edges::Global,
                Analysis what = Analysis::Grade);
    // The profile of the line at v, its characters expected in cluster (-1: any).
    const ProfileScan &At(double v, int cluster);

private:
    const ProfileScan &Analysed(int cluster);
    const ApertureSampler &sampler;
    double u0, step;
    int count, columns;
    Edges edges;
    Analysis what;
    LineGrid grid;
    LineSource analysedSource;
    std::vector<float> line, analysed;
    int analysedCluster = -2;
    ProfileAnalyser analyser;
    ProfileScan scan;
};

} // namespace grading
