// The grader on any image the reader accepts: a report and, for a decoded
// symbol, its print growth, never a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "ImageError.h"
#include "ImageReader.h"
#include "PrintGrowth.h"
#include "SymbolGrader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ReadLimits limits;
    limits.maxSide = 1024;
    limits.maxPixels = 1 << 17;
    GreyImage image;
    try {
        image = ReadImage(data, size, limits);
    } catch (const ImageError &) {
        return 0;
    }
    const grading::GradeReport report = grading::GradeSymbol(grading::FromGrey(image));
    if (report.decoded && !report.found)
        __builtin_trap();
    const grading::PrintGrowth g = grading::MeasurePrintGrowth(grading::FromGrey(image), report, {600.0, 300.0});
    if (g.measured && !(std::isfinite(g.alongX) && std::isfinite(g.acrossX) && g.ink >= 0 && g.paper <= 1))
        __builtin_trap();
    return 0;
}
