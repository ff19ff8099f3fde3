#include "EdgeFit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace grading {

namespace {

constexpr int kParameters = 6; // offset, pitch, gain, sigma, paper, contrast
using Vector = std::array<double, kParameters>;
using Matrix = std::array<Vector, kParameters>;

// A fit from the frame's guess settles in a few steps; a scan of sharp,
// pixel-aligned edges leaves a cost flat but for a crawl that changes no
// figure, which this stops.
constexpr int kMaxIterations = 30;

// Past this many sigmas a Gaussian step is taken as whole.
constexpr double kReach = 4;

Vector ToVector(const EdgeModel &m) { return {m.offset, m.pitch, m.gain, m.sigma, m.paper, m.contrast}; }

EdgeModel ToModel(const Vector &v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

double Phi(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

double Density(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2 * M_PI); }

// The edges where the model puts them, in order, with the sum of the weights
// before each.
struct PlacedEdges {
    std::vector<double> place, weight, nominal, gainShare, before;
};

// The model's edges placed, in buffers kept from one evaluation to the next.
class EdgePlacer {
public:
    explicit EdgePlacer(const EdgeSource &source) : source(source) {}

    const PlacedEdges &Place(const EdgeModel &m) {
        edges.clear();
        source(m, edges);
        order.clear();
        for (size_t i = 0; i < edges.size(); ++i)
            order.emplace_back(m.offset + m.pitch * edges[i].nominal + m.gain * edges[i].gainShare, i);
        std::sort(order.begin(), order.end());
        for (std::vector<double> *v : {&p.place, &p.weight, &p.nominal, &p.gainShare, &p.before})
            v->clear();
        double sum = 0;
        for (const auto &[place, i] : order) {
            p.place.push_back(place);
            p.weight.push_back(edges[i].weight);
            p.nominal.push_back(edges[i].nominal);
            p.gainShare.push_back(edges[i].gainShare);
            p.before.push_back(sum);
            sum += edges[i].weight;
        }
        p.before.push_back(sum);
        return p;
    }

private:
    const EdgeSource &source;
    std::vector<ModelEdge> edges;
    std::vector<std::pair<double, size_t>> order;
    PlacedEdges p;
};

// The model's darkness at each point and, when gradient is given, its
// derivatives by offset, pitch, gain and sigma.
template <typename Visit>
void Darkness(const std::vector<ProfilePoint> &points, const PlacedEdges &e, const EdgeModel &m, double box,
              bool gradient, const Visit &visit) {
    size_t lo = 0, hi = 0;
    const size_t n = e.place.size();
    const double reach = kReach * m.sigma + box / 2;
    const GaussianTable &steps = GaussianTable::Get();
    const GaussianTable::Scale scale(m.sigma, box);
    for (size_t i = 0; i < points.size(); ++i) {
        const double t = points[i].at;
        while (lo < n && e.place[lo] < t - reach)
            ++lo;
        hi = std::max(hi, lo);
        while (hi < n && e.place[hi] <= t + reach)
            ++hi;
        double d = e.before[lo];
        std::array<double, 4> g{};
        for (size_t k = lo; k < hi; ++k) {
            const GaussianStep step = steps.At(t - e.place[k], scale);
            d += e.weight[k] * step.value;
            if (gradient) {
                const double slope = e.weight[k] * step.slope;
                g[0] += slope;
                g[1] += slope * e.nominal[k];
                g[2] += slope * e.gainShare[k];
                g[3] += e.weight[k] * step.spread;
            }
        }
        visit(i, d, g);
    }
}

// The normal equations of the model's linearisation at m, and its cost there.
struct Normal {
    Matrix a{};
    Vector b{};
    double cost = 0;
};

Normal NormalAt(const std::vector<ProfilePoint> &points, EdgePlacer &placer, const EdgeModel &m, double box) {
    Normal n;
    Matrix &a = n.a;
    Vector &b = n.b;
    Darkness(points, placer.Place(m), m, box, true, [&](size_t i, double d, const std::array<double, 4> &g) {
        const double r = points[i].reflectance - (m.paper - m.contrast * d);
        const double w = points[i].weight;
        n.cost += w * r * r;
        // Away from every edge only paper and contrast move the model.
        if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0) {
            a[4][4] += w;
            a[5][4] -= w * d;
            a[5][5] += w * d * d;
            b[4] += w * r;
            b[5] -= w * d * r;
            return;
        }
        const Vector j = {-m.contrast * g[0], -m.contrast * g[1], -m.contrast * g[2], -m.contrast * g[3], 1.0, -d};
        for (int p = 0; p < kParameters; ++p) {
            const double wj = w * j[p];
            b[p] += wj * r;
            for (int q = 0; q <= p; ++q)
                a[p][q] += wj * j[q];
        }
    });
    for (int p = 0; p < kParameters; ++p)
        for (int q = p + 1; q < kParameters; ++q)
            a[p][q] = a[q][p];
    return n;
}

// a x = b by elimination with partial pivoting; false when singular.
bool Solve(Matrix a, Vector b, Vector &x) {
    for (int c = 0; c < kParameters; ++c) {
        int pivot = c;
        for (int r = c + 1; r < kParameters; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        if (!(std::fabs(a[pivot][c]) > 0))
            return false;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < kParameters; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < kParameters; ++k)
                a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    for (int c = kParameters - 1; c >= 0; --c) {
        double s = b[c];
        for (int k = c + 1; k < kParameters; ++k)
            s -= a[c][k] * x[k];
        x[c] = s / a[c][c];
    }
    return true;
}

} // namespace

GaussianStep GaussianStepAt(double t, double sigma, double box) {
    if (box <= 0) {
        const double z = t / sigma;
        return {Phi(z), -Density(z) / sigma, -Density(z) * z / sigma};
    }
    const double a = (t + box / 2) / sigma, b = (t - box / 2) / sigma;
    const auto g = [](double x) { return x * Phi(x) + Density(x); };
    return {sigma / box * (g(a) - g(b)), -(Phi(a) - Phi(b)) / box, (Density(a) - Density(b)) / box};
}

GaussianTable::GaussianTable() {
    for (int i = 0; i < kNodes; ++i) {
        const double x = -kRange + static_cast<double>(i) / kPerUnit;
        nodes[static_cast<size_t>(i)] = {x * Phi(x) + Density(x), Phi(x), Density(x)};
    }
}

const GaussianTable &GaussianTable::Get() {
    static const GaussianTable table;
    return table;
}

GaussianTable::Values GaussianTable::ValuesAt(double x) const {
    if (!(x > -kRange))
        return {0, 0, 0};
    if (!(x < kRange))
        return {x, 1, 0};
    const double at = (x + kRange) * kPerUnit;
    const auto i = std::min(static_cast<size_t>(at), static_cast<size_t>(kNodes - 2));
    const double f = at - static_cast<double>(i), h = 1.0 / kPerUnit;
    const Node &n0 = nodes[i], &n1 = nodes[i + 1];
    const double x0 = -kRange + static_cast<double>(i) * h, x1 = x0 + h;
    // Cubic Hermite between the nodes, each function's derivative known
    // there: G' = Phi, Phi' = phi, phi' = -x phi.
    const double h00 = (1 + 2 * f) * (1 - f) * (1 - f), h10 = f * (1 - f) * (1 - f) * h;
    const double h01 = f * f * (3 - 2 * f), h11 = f * f * (f - 1) * h;
    return {h00 * n0.g + h10 * n0.phi + h01 * n1.g + h11 * n1.phi,
            h00 * n0.phi + h10 * n0.density + h01 * n1.phi + h11 * n1.density,
            h00 * n0.density - h10 * x0 * n0.density + h01 * n1.density - h11 * x1 * n1.density};
}

GaussianTable::Scale::Scale(double sigma, double box)
    : sigma(sigma), box(box), perSigma(1 / sigma), halfBox(box / 2), perBox(box > 0 ? 1 / box : 0),
      sigmaPerBox(sigma * perBox) {}

GaussianStep GaussianTable::At(double t, const Scale &s) const {
    if (s.box <= 0) {
        const double z = t * s.perSigma;
        const Values v = ValuesAt(z);
        return {v.phi, -v.density * s.perSigma, -v.density * z * s.perSigma};
    }
    const Values a = ValuesAt((t + s.halfBox) * s.perSigma), b = ValuesAt((t - s.halfBox) * s.perSigma);
    return {s.sigmaPerBox * (a.g - b.g), -(a.phi - b.phi) * s.perBox, (a.density - b.density) * s.perBox};
}

EdgeFitResult FitEdges(const std::vector<ProfilePoint> &points, const EdgeSource &edges, const EdgeModel &start,
                       double box, double minSigma) {
    EdgeFitResult result;
    EdgeModel m = start;
    m.sigma = std::max(m.sigma, minSigma);
    const double span = points.empty() ? 0 : (points.back().at - points.front().at) / m.pitch;
    EdgePlacer placer(edges);
    // The normal equations come with the cost: a trial's, once taken, are
    // the next step's.
    Normal at = NormalAt(points, placer, m, box);
    double lambda = 1e-3, gained = at.cost;
    for (int iteration = 0; iteration < kMaxIterations && lambda < 1e12 && gained > 1e-7 * at.cost; ++iteration) {
        Matrix a = at.a;
        Vector step{};
        for (int p = 0; p < kParameters; ++p)
            a[p][p] += lambda * a[p][p] + 1e-12;
        Vector v = ToVector(m);
        if (Solve(a, at.b, step))
            for (int p = 0; p < kParameters; ++p)
                v[p] += step[p];
        EdgeModel trial = ToModel(v);
        // Sigma at most quartered or doubled a step: a blur jumped to nothing
        // before the edges are in place leaves them no slope to move by.
        trial.sigma = std::max(std::clamp(trial.sigma, m.sigma / 4, 2 * m.sigma), minSigma);
        if (!(trial.pitch > 0)) {
            lambda *= 10;
            continue;
        }
        Normal next = NormalAt(points, placer, trial, box);
        if (!(next.cost < at.cost)) {
            lambda *= 10;
            continue;
        }
        gained = at.cost - next.cost;
        // A step that moves no edge by a thousandth of a pixel changes no figure.
        const double moved = std::max({std::fabs(trial.offset - m.offset), std::fabs(trial.gain - m.gain),
                                       std::fabs(trial.sigma - m.sigma), std::fabs(trial.pitch - m.pitch) * span});
        if (moved < 1e-3)
            gained = 0;
        m = trial;
        at = next;
        lambda = std::max(lambda * 0.3, 1e-9);
    }
    const double cost = at.cost;
    double weight = 0;
    for (const ProfilePoint &p : points)
        weight += p.weight;
    result.model = m;
    result.rms = weight > 0 ? std::sqrt(cost / weight) : 0;
    return result;
}

std::vector<double> ModelProfile(const std::vector<ProfilePoint> &points, const EdgeSource &edges,
                                 const EdgeModel &model, double box) {
    std::vector<double> out(points.size());
    EdgePlacer placer(edges);
    Darkness(points, placer.Place(model), model, box, false,
             [&](size_t i, double d, const std::array<double, 4> &) { out[i] = model.paper - model.contrast * d; });
    return out;
}

} // namespace grading
