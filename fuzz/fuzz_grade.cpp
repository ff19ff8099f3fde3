// The grader on any image the reader accepts: a report, never a crash.
#include <cstddef>
#include <cstdint>

#include "ImageError.h"
#include "ImageReader.h"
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
    return 0;
}
