#pragma once

#include <functional>
#include <vector>

namespace grading {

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
