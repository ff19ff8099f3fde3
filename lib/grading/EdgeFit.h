#pragma once

#include <array>
#include <functional>
#include <vector>

namespace grading {

// The Gaussian step of sigma at 0, seen through a box wide along the
// profile (0: at a point), at t: with G(x) = x Phi(x) + phi(x),
// sigma / box (G(a) - G(b)) for a and b the box's ends in sigmas.  Its
// derivatives by the step's place and by sigma are slope and spread.
struct GaussianStep {
    double value = 0, slope = 0, spread = 0;
};

// The rule, from erfc and exp.
GaussianStep GaussianStepAt(double t, double sigma, double box);

// The same from a table of G, Phi and phi, within 1e-9 of the rule, for the
// fit's every point and edge.
class GaussianTable {
public:
    static const GaussianTable &Get();
    // A step's sigma and box, with what every point's look at it needs.
    struct Scale {
        Scale(double sigma, double box);
        double sigma, box, perSigma, halfBox, perBox, sigmaPerBox;
    };
    GaussianStep At(double t, const Scale &scale) const;

private:
    // Past this many sigmas G(x) is max(x, 0) to within 1e-16.
    static constexpr double kRange = 9;
    static constexpr int kPerUnit = 32;
    static constexpr int kNodes = static_cast<int>(2 * kRange) * kPerUnit + 1;
    struct Node {
        double g, phi, density;
    };
    struct Values {
        double g, phi, density;
    };
    GaussianTable();
    Values ValuesAt(double x) const;
    std::array<Node, kNodes> nodes{};
};

// One point of a reflectance profile: where it lies along the profile, the
// mean reflectance there and how many pixels it is the mean of.
struct ProfilePoint {
    double at = 0;
    double reflectance = 0;
    double weight = 0;
};

// A step in darkness of the ideal, grown and blurred profile, at
// offset + pitch * nominal + gain * gainShare: weight is how much darker the
// profile is past it (negative: lighter).
struct ModelEdge {
    double nominal = 0;
    double gainShare = 0;
    double weight = 0;
};

// The profile as paper - contrast * (sum of each edge's weight times the
// Gaussian step of sigma at its place, seen through a pixel: a box as wide
// as one along the profile).
struct EdgeModel {
    double offset = 0, pitch = 1, gain = 0, sigma = 1;
    double paper = 1, contrast = 1;
};

// The model's edges for its pitch and gain; they may merge or vanish as
// these change.
using EdgeSource = std::function<void(const EdgeModel &model, std::vector<ModelEdge> &edges)>;

struct EdgeFitResult {
    EdgeModel model;
    double rms = 0; // of the residuals, reflectance
};

// The model nearest the points, which must be in order along the profile,
// in least squares (Levenberg-Marquardt from start), for pixels box wide
// along it (0: points); sigma is kept above minSigma.
EdgeFitResult FitEdges(const std::vector<ProfilePoint> &points, const EdgeSource &edges, const EdgeModel &start,
                       double box, double minSigma);

// The model's reflectance at each point.
std::vector<double> ModelProfile(const std::vector<ProfilePoint> &points, const EdgeSource &edges,
                                 const EdgeModel &model, double box);

} // namespace grading
