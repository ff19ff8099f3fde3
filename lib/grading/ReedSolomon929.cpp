#include "ReedSolomon929.h"

#include <algorithm>
#include <optional>

namespace grading {

namespace {

constexpr int kPrime = 929;
constexpr int kGenerator = 3;

int Add(int a, int b) { return (a + b) % kPrime; }
int Sub(int a, int b) { return (a - b + kPrime) % kPrime; }
int Mul(int a, int b) { return static_cast<int>(static_cast<int64_t>(a) * b % kPrime); }

int Pow(int base, int64_t exponent) {
    int result = 1;
    exponent %= kPrime - 1;
    for (; exponent > 0; exponent >>= 1) {
        if (exponent & 1)
            result = Mul(result, base);
        base = Mul(base, base);
    }
    return result;
}

int Inverse(int a) { return Pow(a, kPrime - 2); }

// Polynomials hold the coefficient of x^i at [i].
using Poly = std::vector<int>;

int Evaluate(const Poly &p, int x) {
    int value = 0;
    for (size_t i = p.size(); i-- > 0;)
        value = Add(Mul(value, x), p[i]);
    return value;
}

Poly Multiply(const Poly &a, const Poly &b) {
    Poly r(a.size() + b.size() - 1, 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            r[i + j] = Add(r[i + j], Mul(a[i], b[j]));
    return r;
}

void Trim(Poly &p) {
    while (p.size() > 1 && p.back() == 0)
        p.pop_back();
}

// S_1 .. S_d; S_j is the received word at 3^j.
std::vector<int> Syndromes(const std::vector<int> &cw, int checkCount) {
    // Horner's rule for every S_j at once, codeword by codeword, so that the
    // syndromes' steps do not wait for each other; value * x + c stays below
    // 929 * 929 + 929.
    std::vector<int> s(checkCount + 1, 0), x(checkCount + 1, 0);
    for (int j = 1; j <= checkCount; ++j)
        x[j] = Pow(kGenerator, j);
    for (const int c : cw)
        for (int j = 1; j <= checkCount; ++j)
            s[j] = (s[j] * x[j] + c) % kPrime;
    return s;
}

bool AllZero(const std::vector<int> &syndromes) {
    return std::all_of(syndromes.begin() + 1, syndromes.end(), [](int v) { return v == 0; });
}

// The error locator of length (Berlekamp-Massey, Blahut's form for erasures,
// started from the erasure locator); locator(i) is position i's locator.
template <typename Locator>
Poly ErrorLocator(const std::vector<int> &s, const std::vector<int> &erasures, int checkCount, const Locator &locator,
                  int &length) {
    const int e = static_cast<int>(erasures.size());
    Poly lambda{1};
    for (const int position : erasures)
        lambda = Multiply(lambda, Poly{1, Sub(0, locator(position))});
    Poly b = lambda;
    length = e;
    for (int r = e + 1; r <= checkCount; ++r) {
        int delta = 0;
        for (size_t j = 0; j < lambda.size() && static_cast<int>(j) < r; ++j)
            delta = Add(delta, Mul(lambda[j], s[r - j]));
        Poly shifted(b.size() + 1, 0);
        std::copy(b.begin(), b.end(), shifted.begin() + 1);
        if (delta == 0) {
            b = shifted;
            continue;
        }
        Poly next(std::max(lambda.size(), shifted.size()), 0);
        for (size_t i = 0; i < next.size(); ++i)
            next[i] = Sub(i < lambda.size() ? lambda[i] : 0, i < shifted.size() ? Mul(delta, shifted[i]) : 0);
        if (2 * length <= r - 1 + e) {
            const int inv = Inverse(delta);
            b.assign(lambda.size(), 0);
            for (size_t i = 0; i < lambda.size(); ++i)
                b[i] = Mul(inv, lambda[i]);
            length = r - length + e;
        } else {
            b = shifted;
        }
        lambda = next;
    }
    Trim(lambda);
    return lambda;
}

// The positions among n whose locators are roots of lambda, found by trying
// every one; at most one more than its degree.
template <typename Locator> std::vector<int> Roots(const Poly &lambda, int n, const Locator &locator) {
    const int degree = static_cast<int>(lambda.size()) - 1;
    std::vector<int> positions;
    for (int i = 0; i < n && static_cast<int>(positions.size()) <= degree; ++i)
        if (Evaluate(lambda, Inverse(locator(i))) == 0)
            positions.push_back(i);
    return positions;
}

// The codewords with each position's magnitude (Forney) taken off, and how
// many of the positions were not erasures; nothing where a magnitude cannot
// be found.
template <typename Locator>
std::optional<std::vector<int>> Corrected(const std::vector<int> &codewords, const std::vector<int> &s,
                                          const Poly &lambda, const std::vector<int> &positions,
                                          const std::vector<int> &erasures, int checkCount, const Locator &locator,
                                          int &errors) {
    Poly syndrome(s.begin() + 1, s.end());
    Poly omega = Multiply(syndrome, lambda);
    omega.resize(checkCount);
    Poly derivative(std::max<size_t>(1, lambda.size() - 1), 0);
    for (size_t i = 1; i < lambda.size(); ++i)
        derivative[i - 1] = Mul(static_cast<int>(i % kPrime), lambda[i]);
    std::vector<int> corrected = codewords;
    errors = 0;
    for (const int position : positions) {
        const int xInv = Inverse(locator(position));
        const int denominator = Evaluate(derivative, xInv);
        if (denominator == 0)
            return std::nullopt;
        const int magnitude = Sub(0, Mul(Evaluate(omega, xInv), Inverse(denominator)));
        corrected[position] = Sub(corrected[position], magnitude);
        if (magnitude != 0 && std::find(erasures.begin(), erasures.end(), position) == erasures.end())
            ++errors;
    }
    return corrected;
}

} // namespace

Correction CorrectCodewords(std::vector<int> &codewords, const std::vector<int> &erasures, int checkCount) {
    Correction result;
    const int n = static_cast<int>(codewords.size());
    const int e = static_cast<int>(erasures.size());
    result.erasures = e;
    if (n > kPrime - 1 || checkCount < 1 || e > checkCount)
        return result;
    const std::vector<int> s = Syndromes(codewords, checkCount);
    if (AllZero(s)) {
        result.ok = true;
        return result;
    }
    const auto locator = [n](int position) { return Pow(kGenerator, n - 1 - position); };
    int length = 0;
    const Poly lambda = ErrorLocator(s, erasures, checkCount, locator, length);
    const int degree = static_cast<int>(lambda.size()) - 1;
    if (degree != length || e + 2 * (degree - e) > checkCount)
        return result;
    const std::vector<int> positions = Roots(lambda, n, locator);
    if (static_cast<int>(positions.size()) != degree)
        return result;
    int errors = 0;
    const std::optional<std::vector<int>> corrected = Corrected(codewords, s, lambda, positions, erasures, checkCount,
                                                                locator, errors);
    if (!corrected || e + 2 * errors > checkCount || !AllZero(Syndromes(*corrected, checkCount)))
        return result;
    codewords = *corrected;
    result.errors = errors;
    result.ok = true;
    return result;
}

std::vector<int> CheckCodewords(const std::vector<int> &data, int checkCount) {
    // g(x) = (x - 3)(x - 3^2) ... (x - 3^d), highest power last.
    Poly g{1};
    for (int j = 1; j <= checkCount; ++j)
        g = Multiply(g, Poly{Sub(0, Pow(kGenerator, j)), 1});
    // The remainder of data * x^d by g, by long division from the top.
    std::vector<int> remainder(checkCount, 0); // highest power first
    for (const int d : data) {
        const int factor = Add(d, remainder[0]);
        for (int i = 0; i < checkCount - 1; ++i)
            remainder[i] = Sub(remainder[i + 1], Mul(factor, g[checkCount - 1 - i]));
        remainder[checkCount - 1] = Sub(0, Mul(factor, g[0]));
    }
    for (int &r : remainder)
        r = Sub(0, r);
    return remainder;
}

} // namespace grading
