#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The symbol characters as a reader sees them: a codeword's 8 bar/space
// widths in each of the three clusters, and the way back from six
// edge-to-similar-edge widths (in whole modules) to the codeword.
namespace grading {

constexpr int kCodewordCount = 929;
constexpr int kCharModules = 17;

// Cluster index 0, 1, 2 stands for the standard's clusters 0, 3 and 6.
using Widths = std::array<uint8_t, 8>;
Widths CharacterWidths(int cluster, int codeword);

using EdgeWidths = std::array<uint8_t, 6>;
// b1+s1, s1+b2, ... s3+b4 of a character's widths.
EdgeWidths EdgeWidthsOf(const Widths &w);
// The cluster index the edge widths imply, or none when they imply a cluster
// that is not 0, 3 or 6.  Inline: every character of every scan asks.
inline std::optional<int> ClusterOf(const EdgeWidths &e) {
    const int k = ((e[0] - e[1] + e[4] - e[5]) % 9 + 9) % 9;
    if (k % 3 != 0)
        return std::nullopt;
    return k / 3;
}
// The codeword of these edge widths in that cluster, if any.
std::optional<int> CodewordOf(int cluster, const EdgeWidths &e);

constexpr std::array<uint8_t, 8> kStartWidths = {8, 1, 1, 1, 1, 1, 1, 3};
constexpr std::array<uint8_t, 9> kStopWidths = {7, 1, 1, 3, 1, 1, 1, 2, 1};

} // namespace grading
