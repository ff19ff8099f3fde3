// pdf417-grade: grades the PDF417 symbol of an image as a verifier would.
#include <cerrno>
#include <cmath>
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
#include "ImageWriters.h"
#include "Margin.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "PrintModel.h"
#include "PrintedGrade.h"
#include "SymbolGrader.h"
#include "ToolErrors.h"

namespace {

const char *kUsage = "usage: pdf417-grade IMAGE [--resolution DPI] [--aperture F] [--min-grade A|B|C|D|F] [--json] "
                     "[--map OUT.png]\n"
                     "         [--print-gain X[,Y]] [--print-blur S] [--print-ink R] [--print-paper R] "
                     "[--print-noise S] [--print-voids F] [--print-seed N]\n"
                     "         [--print-model OUT.png] [--margin] "
                     "[--margin-plot OUT.svg]\n";

const char *kHelp =
    R"(pdf417-grade: grade the PDF417 symbol in an image as a barcode verifier would
(ISO/IEC 15415 multi-row, with ISO/IEC 15416 scan profiles).

  IMAGE                 PNG (1-bit, grey or colour), PBM or PGM; the symbol may lie
                        anywhere, turned by a multiple of 90 degrees, skewed up to
                        10 degrees, dark on light or light on dark
  --resolution DPI      the image's resolution, for sizes in mm and mils (default:
                        the PNG's own, if it says)
  --aperture F          the aperture's diameter as a fraction of X (default 0.8)
  --min-grade L         the lowest overall grade that passes (default C)
  --json                the report as JSON instead of a table
  --map OUT.png         the symbol with each codeword tinted by its grade

The print (the image is then the one-bit master, one pixel a printer dot):
  --print-gain X[,Y]    dot gain along and across the rows, in dots, or in X
                        with an X after the number (0.1X); negative for loss;
                        one value for both
  --print-blur S        Gaussian blur, sigma in dots
  --print-ink R, --print-paper R
                        reflectance of ink and paper, 0 to 1 (0.05 and 0.85)
  --print-noise S       seeded reflectance noise, sigma (default 0)
  --print-voids F       share of inked dots left bare, seeded (default 0)
  --print-seed N        the seed of noise and voids (default 1)
  --print-model OUT.png write the simulated print (grey PNG)
  --margin              grade over extra gain from -0.5 X to +0.5 X on each axis
                        and report the ranges that keep C and B, and the shave
                        that would centre them
  --margin-plot OUT.svg the margin as a plot of grade against gain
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
    std::optional<std::pair<grading::GainSpec, grading::GainSpec>> gain;
    grading::PrintSettings print; // all but the gains
    bool printGiven = false;
    std::optional<std::string> printModel;
    bool margin = false;
    std::optional<std::string> marginPlot;

    bool Prints() const { return gain || printGiven || printModel || margin || marginPlot; }
};

double Ranged(const std::string &flag, const std::string &text, double low, double high) {
    const double v = ParseDouble(text, true, flag);
    if (!(v >= low && v <= high))
        throw UsageError(flag + " must be " + FormatDouble(low) + " to " + FormatDouble(high));
    return v;
}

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
        } else if (a == "--print-gain") {
            try {
                o.gain = grading::ParseGains(value());
            } catch (const std::invalid_argument &e) {
                throw UsageError(std::string("--print-gain: ") + e.what());
            }
        } else if (a == "--print-blur") {
            o.print.blur = Ranged(a, value(), 0, 20);
            o.printGiven = true;
        } else if (a == "--print-ink") {
            o.print.ink = Ranged(a, value(), 0, 1);
            o.printGiven = true;
        } else if (a == "--print-paper") {
            o.print.paper = Ranged(a, value(), 0, 1);
            o.printGiven = true;
        } else if (a == "--print-noise") {
            o.print.noise = Ranged(a, value(), 0, 1);
            o.printGiven = true;
        } else if (a == "--print-voids") {
            o.print.voids = Ranged(a, value(), 0, 1);
            o.printGiven = true;
        } else if (a == "--print-seed") {
            o.print.seed = static_cast<uint32_t>(ParseInteger(value(), 0, UINT32_MAX, a));
            o.printGiven = true;
        } else if (a == "--print-model") {
            o.printModel = value();
        } else if (a == "--margin") {
            o.margin = true;
        } else if (a == "--margin-plot") {
            o.marginPlot = value();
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

// Replaces path only once the whole file is written.
template <typename Write> void WriteFile(const std::string &path, const Write &write) {
    OutputFile file(path, false);
    OutputStreamSink sink(file.Stream());
    write(sink);
    file.Finish();
    file.Commit();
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
        grading::ReflectanceImage image = grading::FromGrey(grey);
        std::optional<grading::MarginReport> margin;
        grading::GradeReport report;
        if (options->Prints()) {
            grading::PrintRequest request;
            if (options->gain) {
                request.gainX = options->gain->first;
                request.gainY = options->gain->second;
            }
            request.rest = options->print;
            request.margin = options->margin || options->marginPlot;
            const Raster raster = ToRaster(grey);
            grading::PrintedGrade printed = grading::GradePrint(raster.View(), request, gradeOptions);
            if (!printed.report.found)
                throw std::runtime_error("the image holds no symbol to print: " + printed.report.problem);
            image = std::move(printed.print);
            report = std::move(printed.report);
            margin = std::move(printed.margin);
            if (options->printModel) {
                GreyImage print = grading::ToGrey(image);
                print.ppi = gradeOptions.ppi;
                WriteFile(*options->printModel, [&](ByteSink &sink) { WriteGreyPng(sink, print); });
            }
        } else {
            report = grading::GradeSymbol(image, gradeOptions);
        }
        std::string text = options->json ? grading::ReportJson(report) : grading::ReportText(report);
        if (margin && options->margin) {
            if (options->json)
                text.insert(text.rfind('}'), ",\n  \"margin\": " + grading::MarginJson(*margin) + "\n");
            else
                text += "\n" + grading::MarginText(*margin);
        }
        if (margin && options->marginPlot) {
            const std::string svg = grading::MarginSvg(*margin);
            WriteFile(*options->marginPlot, [&](ByteSink &sink) { sink.Write(svg.data(), svg.size()); });
        }
        std::fputs(text.c_str(), stdout);
        if (options->map)
            WriteFile(*options->map,
                      [&](ByteSink &sink) { grading::WriteGradeMap(sink, image, report, gradeOptions.ppi); });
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
