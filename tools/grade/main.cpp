// pdf417-grade: grades the PDF417 symbol of an image as a verifier would.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "GradeMap.h"
#include "GradeText.h"
#include "Grades.h"
#include "ImageError.h"
#include "ImageFiles.h"
#include "ImageHeap.h"
#include "ImageReader.h"
#include "ImageWriters.h"
#include "Margin.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "PrintModel.h"
#include "PrintedGrade.h"
#include "Progress.h"
#include "StandardOutput.h"
#include "SymbolGrader.h"
#include "ToolErrors.h"

namespace {

const char *kUsage = "usage: pdf417-grade IMAGE [--resolution DPI] [--aperture F] [--min-grade A|B|C|D|F] [--json] "
                     "[--map OUT.png|OUT.svg]\n"
                     "         [--print-gain X[,Y]] [--print-blur S] [--print-ink R] [--print-paper R] "
                     "[--print-noise S] [--print-voids F] [--print-seed N]\n"
                     "         [--print-model OUT.png] [--margin] [--margin-table] [--margin-plot OUT.svg]\n"
                     "       pdf417-grade --help | --version\n";

const char *kHelp =
    R"(pdf417-grade: grade the PDF417 symbol in an image as a barcode verifier would
(ISO/IEC 15415 multi-row, with ISO/IEC 15416 scan profiles).

Usage: pdf417-grade IMAGE [options]
  or:  pdf417-grade --help | --version

  IMAGE                 PNG (1-bit, grey or colour), PBM or PGM; the symbol may lie
                        anywhere, turned by a multiple of 90 degrees, skewed up to
                        10 degrees, dark on light or light on dark
  --resolution DPI      the image's resolution, 1 to 100000, for sizes in mm and
                        mils (default: the PNG's own, if it says)
  --aperture F          the aperture's diameter as a fraction of X (default 0.8)
  --min-grade L         the lowest overall grade that passes (default C); a symbol
                        that is not found or does not decode never passes
  --json                the report as JSON instead of a table
  --map OUT.png|OUT.svg the graded image with each codeword tinted by its grade

The print (any of these, and the graded image is the simulated print of the
image, taken as the one-bit master, one pixel a printer dot; without them it
is the image as given):
  --print-gain X[,Y]    dot gain along and across the rows, in dots, or in X
                        with an X after the number (0.1X); negative for loss;
                        one value for both
  --print-blur S        Gaussian blur, sigma in dots
  --print-ink R, --print-paper R
                        reflectance of ink and paper, 0 to 1 (0.05 and 0.85)
  --print-noise S       seeded reflectance noise, sigma (default 0)
  --print-voids F       share of inked dots left bare, seeded (default 0)
  --print-seed N        the seed of noise and voids (default 1)

What the print does, whatever is graded (never changing which image is):
  --print-model OUT.png write the simulated print (grey PNG)
  --margin              the ranges of extra gain, from -0.5 X to +0.5 X on each
                        axis, that keep C and B, and the shave that would
                        centre them, from prints at 0.05 X steps graded from
                        no extra gain outwards until the steps left cannot
                        change them (on the cores the process may use; the
                        steps graded in the table)
  --margin-table        the same, with every step graded and in the table
  --margin-plot OUT.svg the margin as a plot of grade against gain

  --help                this text
  --version             the program's version

The report's first line says what was graded. A file is written in the format
its name ends in, and is refused before grading when that is not one it can be
written in. A file replaces an existing one only once it is complete, through a
hidden name (.NAME.pdf417-tmp-PID-XXXXXX) renamed over it; one that a killed
run leaves behind is removed by the next run of pdf417-grade or pdf417-encode
that writes into that folder (only such names, regular files of the same user
whose process has ended).

Exit status: 0 when the symbol decodes and its grade is at least --min-grade; 1
when it is below, the symbol is not found or does not decode, the image cannot
be read or a file or the report cannot be written; 2 on a usage error.
)";

// The plug-in takes no resolution under one pixel per inch: neither does the
// grader, whose sizes would mean nothing there.
constexpr double kMinResolution = 1;
constexpr double kMaxResolution = 100000;

struct Options {
    bool help = false, version = false;
    std::string image;
    std::optional<double> resolution;
    double aperture = 0.8;
    int minGrade = 2;
    bool json = false;
    std::optional<std::string> map;
    ImageFormat mapFormat = ImageFormat::Png;
    std::optional<std::pair<grading::GainSpec, grading::GainSpec>> gain;
    grading::PrintSettings print; // all but the gains
    bool printGiven = false;
    std::optional<std::string> printModel;
    bool margin = false, marginTable = false;
    std::optional<std::string> marginPlot;

    // Only the print's own settings choose the graded image.
    bool GradesPrint() const { return gain || printGiven; }
    bool NeedsPrint() const { return GradesPrint() || printModel || margin || marginPlot; }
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

void SetPrint(Options &o, double grading::PrintSettings::*setting, const std::string &flag, const std::string &v,
              double high) {
    o.print.*setting = Ranged(flag, v, 0, high);
    o.printGiven = true;
}

// The options that take a value, each with what it does with it.
struct Valued {
    const char *name;
    void (*apply)(Options &, const std::string &flag, const std::string &value);
};

const Valued kValued[] = {
    {"--resolution", [](Options &o, const std::string &f,
                        const std::string &v) { o.resolution = Ranged(f, v, kMinResolution, kMaxResolution); }},
    {"--aperture",
     [](Options &o, const std::string &f, const std::string &v) {
         o.aperture = ParseDouble(v, true, f);
         if (!(o.aperture > 0 && o.aperture <= 2))
             throw UsageError("--aperture must be above 0 and at most 2 (a fraction of X)");
     }},
    {"--min-grade", [](Options &o, const std::string &, const std::string &v) { o.minGrade = GradeOfLetter(v); }},
    {"--map",
     [](Options &o, const std::string &f, const std::string &v) {
         o.mapFormat = PictureFormat(Picture::GradeMap, v, f);
         o.map = v;
     }},
    {"--print-gain",
     [](Options &o, const std::string &f, const std::string &v) {
         try {
             o.gain = grading::ParseGains(v);
         } catch (const std::invalid_argument &e) {
             throw UsageError(f + ": " + e.what());
         }
     }},
    {"--print-blur", [](Options &o, const std::string &f,
                        const std::string &v) { SetPrint(o, &grading::PrintSettings::blur, f, v, 20); }},
    {"--print-ink", [](Options &o, const std::string &f,
                       const std::string &v) { SetPrint(o, &grading::PrintSettings::ink, f, v, 1); }},
    {"--print-paper", [](Options &o, const std::string &f,
                         const std::string &v) { SetPrint(o, &grading::PrintSettings::paper, f, v, 1); }},
    {"--print-noise", [](Options &o, const std::string &f,
                         const std::string &v) { SetPrint(o, &grading::PrintSettings::noise, f, v, 1); }},
    {"--print-voids", [](Options &o, const std::string &f,
                         const std::string &v) { SetPrint(o, &grading::PrintSettings::voids, f, v, 1); }},
    {"--print-seed",
     [](Options &o, const std::string &f, const std::string &v) {
         o.print.seed = static_cast<uint32_t>(ParseInteger(v, 0, UINT32_MAX, f));
         o.printGiven = true;
     }},
    {"--print-model",
     [](Options &o, const std::string &f, const std::string &v) {
         PictureFormat(Picture::PrintModel, v, f);
         o.printModel = v;
     }},
    {"--margin-plot",
     [](Options &o, const std::string &f, const std::string &v) {
         PictureFormat(Picture::MarginPlot, v, f);
         o.marginPlot = v;
     }},
};

const Valued *FindValued(const std::string &name) {
    for (const Valued &v : kValued)
        if (name == v.name)
            return &v;
    return nullptr;
}

Options Parse(int argc, char **argv) {
    Options o;
    bool haveImage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--margin" || a == "--margin-table") {
            o.margin = true;
            o.marginTable = o.marginTable || a == "--margin-table";
        } else if (const Valued *valued = FindValued(a)) {
            if (i + 1 >= argc)
                throw UsageError(a + " needs a value");
            valued->apply(o, a, argv[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option " + a);
        } else if (haveImage) {
            throw UsageError("one image at a time");
        } else {
            o.image = a;
            haveImage = true;
        }
    }
    if (!haveImage && !o.help && !o.version)
        throw UsageError("no image given");
    return o;
}

struct Graded {
    grading::GradeReport report;
    grading::ReflectanceImage image; // what was graded
    std::optional<grading::ReflectanceImage> print;
    std::optional<grading::MarginReport> margin;
};

grading::PrintRequest RequestOf(const Options &o, Progress &progress) {
    grading::PrintRequest request;
    if (o.gain) {
        request.gainX = o.gain->first;
        request.gainY = o.gain->second;
    }
    request.rest = o.print;
    request.margin = o.margin || o.marginPlot;
    request.marginEveryStep = o.marginTable || o.marginPlot; // a table or plot of every step
    const auto start = std::chrono::steady_clock::now();
    request.progress = [&progress, start](int done, int total) {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        const long left = std::lround(spent.count() * (total - done) / done);
        progress.Show("margin: " + std::to_string(done) + " of " + std::to_string(total) + " prints graded, about " +
                      (left < 60 ? std::to_string(left) + " s" : std::to_string((left + 30) / 60) + " min") + " left");
    };
    return request;
}

Graded Grade(const Options &o, const GreyImage &grey, const grading::GradeOptions &gradeOptions) {
    Graded g;
    if (!o.GradesPrint()) {
        g.image = grading::FromGrey(grey);
        g.report = grading::GradeSymbol(g.image, gradeOptions);
    }
    if (!o.NeedsPrint())
        return g;
    Progress progress(stderr);
    grading::PrintedGrade printed = grading::GradePrint(ToRaster(grey).View(), RequestOf(o, progress), gradeOptions);
    progress.Clear();
    g.margin = std::move(printed.margin);
    if (printed.report.graded.print)
        g.print = printed.print;
    if (o.GradesPrint()) {
        g.report = std::move(printed.report);
        // With no symbol to print, no print was made: the report is of the image.
        g.image = g.print ? *g.print : grading::FromGrey(grey);
    }
    return g;
}

// Replaces path only once the whole file is written.
template <typename Write> void WriteFile(const std::string &path, const Write &write) {
    OutputFile file(path, false);
    OutputStreamSink sink(file.Stream());
    write(sink);
    file.Finish();
    file.Commit();
}

void WriteFiles(const Options &o, const Graded &g, std::optional<double> ppi) {
    if (o.printModel && g.print) {
        GreyImage print = grading::ToGrey(*g.print);
        print.ppi = ppi;
        WriteFile(*o.printModel, [&](ByteSink &sink) { WriteGreyPng(sink, print); });
    }
    if (o.marginPlot && g.margin) {
        const std::string svg = grading::MarginSvg(*g.margin);
        WriteFile(*o.marginPlot, [&](ByteSink &sink) { sink.Write(svg.data(), svg.size()); });
    }
    if (o.map)
        WriteFile(*o.map, [&](ByteSink &sink) {
            if (o.mapFormat == ImageFormat::Svg)
                grading::WriteGradeMapSvg(sink, g.image, g.report, ppi);
            else
                grading::WriteGradeMap(sink, g.image, g.report, ppi);
        });
}

std::string ReportOf(const Options &o, const Graded &g) {
    std::string text = o.json ? grading::ReportJson(g.report) : grading::ReportText(g.report);
    if (g.margin && o.margin) {
        if (o.json)
            text.insert(text.rfind('}'), ",\n  \"margin\": " + grading::MarginJson(*g.margin) + "\n");
        else
            text += "\n" + grading::MarginText(*g.margin);
    }
    return text;
}

int GradeImage(const Options &o) {
    const GreyImage grey = ReadImageFile(o.image);
    grading::GradeOptions gradeOptions;
    gradeOptions.apertureModules = o.aperture;
    gradeOptions.ppi = o.resolution ? o.resolution : grey.ppi;
    const Graded g = Grade(o, grey, gradeOptions);
    WriteFiles(o, g, gradeOptions.ppi);
    std::fputs(ReportOf(o, g).c_str(), stdout);
    return g.report.decoded && g.report.overall >= o.minGrade ? 0 : 1;
}

int Run(int argc, char **argv) {
    Options options;
    try {
        options = Parse(argc, argv);
    } catch (const UsageError &e) {
        std::fprintf(stderr, "pdf417-grade: %s\n%s", e.what(), kUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("pdf417-grade %s\n", PDF417_VERSION);
        return 0;
    }
    try {
        return GradeImage(options);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "pdf417-grade: out of memory\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-grade: %s\n", e.what());
    }
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    GuardStandardStreams();
    NewFileMode();
    PrepareHeapForImages();
    return FinishStandardOutput("pdf417-grade", Run(argc, argv));
}
