// pdf417-grade: grades the PDF417 symbol of an image as a verifier would.
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "GradeMap.h"
#include "GradeText.h"
#include "Grades.h"
#include "ImageError.h"
#include "ImageFiles.h"
#include "ImageReader.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "SymbolGrader.h"
#include "ToolErrors.h"

namespace {

const char *kUsage = "usage: pdf417-grade IMAGE [--resolution DPI] [--aperture F] [--min-grade A|B|C|D|F] [--json] "
                     "[--map OUT.png]\n";

const char *kHelp =
    R"(pdf417-grade: grade the PDF417 symbol in an image as a barcode verifier would
(ISO/IEC 15415 multi-row, with ISO/IEC 15416 scan profiles).

  IMAGE                 PNG (1-bit, grey or colour), PBM or PGM; the symbol may lie
                        anywhere, turned by a multiple of 90 degrees, skewed up to
                        5 degrees, dark on light or light on dark
  --resolution DPI      the image's resolution, for sizes in mm and mils (default:
                        the PNG's own, if it says)
  --aperture F          the aperture's diameter as a fraction of X (default 0.8)
  --min-grade L         the lowest overall grade that passes (default C)
  --json                the report as JSON instead of a table
  --map OUT.png         the symbol with each codeword tinted by its grade
  --help                this text

Exit status: 0 when the grade is at least --min-grade, 1 when it is below or the
symbol does not decode (or the image cannot be read), 2 on a usage error.
)";

struct Options {
    std::string image;
    std::optional<double> resolution;
    double aperture = 0.8;
    int minGrade = 2;
    bool json = false;
    std::optional<std::string> map;
};

int GradeOfLetter(const std::string &letter) {
    static const char kLetters[] = "FDCBA";
    if (letter.size() == 1)
        for (int g = 0; g < 5; ++g)
            if (letter[0] == kLetters[g] || letter[0] == kLetters[g] + ('a' - 'A'))
                return g;
    throw UsageError("--min-grade: '" + letter + "' is not A, B, C, D or F");
}

std::optional<Options> Parse(int argc, char **argv) {
    Options o;
    bool haveImage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw UsageError(a + " needs a value");
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return std::nullopt;
        } else if (a == "--resolution") {
            o.resolution = ParseDouble(value(), true, a);
            if (!(*o.resolution > 0 && *o.resolution <= 100000))
                throw UsageError("--resolution must be above 0 and at most 100000");
        } else if (a == "--aperture") {
            o.aperture = ParseDouble(value(), true, a);
            if (!(o.aperture > 0 && o.aperture <= 2))
                throw UsageError("--aperture must be above 0 and at most 2 (a fraction of X)");
        } else if (a == "--min-grade") {
            o.minGrade = GradeOfLetter(value());
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--map") {
            o.map = value();
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else if (haveImage) {
            throw UsageError("one image at a time");
        } else {
            o.image = a;
            haveImage = true;
        }
    }
    if (!haveImage)
        throw UsageError("no image given");
    return o;
}

} // namespace

int main(int argc, char **argv) {
    std::optional<Options> options;
    try {
        options = Parse(argc, argv);
        if (!options)
            return 0;
    } catch (const UsageError &e) {
        std::fprintf(stderr, "pdf417-grade: %s\n%s", e.what(), kUsage);
        return 2;
    }
    try {
        const GreyImage grey = ReadImageFile(options->image);
        grading::GradeOptions gradeOptions;
        gradeOptions.apertureModules = options->aperture;
        gradeOptions.ppi = options->resolution ? options->resolution : grey.ppi;
        const grading::ReflectanceImage image = grading::FromGrey(grey);
        const grading::GradeReport report = grading::GradeSymbol(image, gradeOptions);
        const std::string text = options->json ? grading::ReportJson(report) : grading::ReportText(report);
        std::fputs(text.c_str(), stdout);
        if (options->map) {
            OutputFile file(*options->map);
            OutputStreamSink sink(file.Stream());
            grading::WriteGradeMap(sink, image, report, gradeOptions.ppi);
            file.Finish();
            file.Commit();
        }
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "pdf417-grade: cannot write the report: %s\n", std::strerror(errno));
            return 1;
        }
        const double overall = report.decoded ? report.overall : 0;
        return overall >= options->minGrade ? 0 : 1;
    } catch (const ImageError &e) {
        std::fprintf(stderr, "pdf417-grade: %s\n", e.what());
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "pdf417-grade: out of memory\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-grade: %s\n", e.what());
    }
    return 1;
}
