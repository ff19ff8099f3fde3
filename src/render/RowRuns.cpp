/*
 * Draws one pixel row by alternating searches for the next bar and the next background module,
 * then repeats finished rows downwards.
 */
#include "render/RowRuns.h"

#include <algorithm>
#include <cstring>

#include "render/PmpImage.h"

ModuleIndex NextModule(const uint64_t *modules, ModuleIndex count, ModuleIndex pos, bool bar) {
    while (pos < count) {
        // The shift drops modules before pos; the zeros it brings in never count as a match.
        const uint64_t w = (bar ? modules[pos >> 6] : ~modules[pos >> 6]) << (pos & 63);
        if (w != 0) {
            const ModuleIndex found = pos + __builtin_clzll(w);
            // Inverted padding past the row can match, hence the limit.
            return found < count ? found : count;
        }
        pos = (pos | 63) + 1;
    }
    return count;
}

void DrawRowAsRuns(const uint64_t *modules, ModuleIndex count, const RowPlacement &at, unsigned char *row) {
    std::memset(row, 0xFF, at.rowBytes);
    for (ModuleIndex start = NextModule(modules, count, 0, true); start < count;) {
        const ModuleIndex end = NextModule(modules, count, start, false);
        // With left 10, width 3 and shave 1, modules 2 and 3 clear pixels 17 to 20.
        const int64_t x0 = std::max<int64_t>(0, at.left + start * at.moduleWidth + at.xShave);
        const int64_t x1 = std::min(at.width, at.left + end * at.moduleWidth - at.xShave);
        ClearSpan(row, x0, x1);
        start = NextModule(modules, count, end, true);
    }
}

void CopyDown(unsigned char *first, size_t rowBytes, size_t count) {
    for (size_t done = 1; done < count;) {
        // Six rows take copies of 1, 2 and 2.
        const size_t n = done < count - done ? done : count - done;
        std::memcpy(first + done * rowBytes, first, n * rowBytes);
        done += n;
    }
}
