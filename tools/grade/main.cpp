// pdf417-grade: grades the PDF417 symbol of an image as a verifier would.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "GradeCommandLine.h"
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
#include "PrintGrowth.h"
#include "PrintModel.h"
#include "PrintedGrade.h"
#include "PrinterProfile.h"
#include "PrinterProfileFile.h"
#include "Progress.h"
#include "SchemeRecords.h"
#include "StandardOutput.h"
#include "SymbolGrader.h"
#include "ToolErrors.h"

namespace {

// What grading one image yields. The report's positions belong to image, which is the made print
// when a print was graded; print and margin stay empty when none was asked for or none could be
// made.
struct Graded {
    grading::GradeReport report;
    grading::ReflectanceImage image; // what was graded
    std::optional<grading::ReflectanceImage> print;
    std::optional<grading::MarginReport> margin;
};

// Turns the options into what GradePrint takes. The returned request holds a callback that refers
// to progress, so progress must outlive every use of the request.
grading::PrintRequest RequestOf(const GradeToolOptions &o, Progress &progress, std::optional<double> ppi) {
    grading::PrintRequest request;
    if (o.gain) {
        request.gainX = o.gain->first;
        request.gainY = o.gain->second;
    }
    request.rest = o.print;
    // The profile is applied last, to a request that already holds the command line's gains and
    // settings, together with the record of what was given there.
    if (o.printer) {
        try {
            // A ProfileError becomes a UsageError here so that Run answers it with the short usage
            // and status 2 instead of 1.
            grading::UsePrinterProfile(*o.printer, o.given, ppi, request);
        } catch (const grading::ProfileError &e) {
            throw UsageError("--printer: " + std::string(e.what()));
        }
    }
    // A plot needs the margin worked out even where its text was not asked for; ReportOf then
    // leaves it out of the report.
    request.margin = o.margin || o.marginPlot;
    request.marginEveryStep = o.marginTable || o.marginPlot.has_value(); // a table or plot of every step
    const auto start = std::chrono::steady_clock::now();
    request.progress = [&progress, start](int done, int total) {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        // Assumes that the prints left take as long on average as those done: 10 of 40 after 20 s
        // gives 20 * 30 / 10 = 60 s, shown as "1 min". It divides by done, so it must not be
        // called before the first print is finished.
        const long left = std::lround(spent.count() * (total - done) / done);
        progress.Show("margin: " + std::to_string(done) + " of " + std::to_string(total) + " prints graded, about " +
                      (left < 60 ? std::to_string(left) + " s" : std::to_string((left + 30) / 60) + " min") + " left");
    };
    return request;
}

// Grades the image itself, or the print made from it when a gain, print setting or profile was
// given. When only a print model or a margin is wanted, both gradings run, and the report stays
// the image's own.
Graded Grade(const GradeToolOptions &o, const GreyImage &grey, const grading::GradeOptions &gradeOptions) {
    Graded g;
    if (!o.GradesPrint()) {
        g.image = grading::FromGrey(grey);
        g.report = grading::GradeSymbol(g.image, gradeOptions);
    }
    if (!o.NeedsPrint())
        return g;
    // Progress goes to stderr, so a report redirected from stdout, JSON above all, is not mixed
    // with it.
    Progress progress(stderr);
    grading::PrintedGrade printed = grading::GradePrint(ToRaster(grey).View(), RequestOf(o, progress, gradeOptions.ppi),
                                                        gradeOptions);
    progress.Clear();
    g.margin = std::move(printed.margin);
    // This has to be read before the report is moved from below, and g.print has to be set before
    // it decides which image the report belongs to.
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

// Writes the side files that were asked for. The print and the plot are skipped when Grade
// produced none, as when no symbol was found; the map is drawn regardless, over the image that was
// graded.
void WriteFiles(const GradeToolOptions &o, const Graded &g, std::optional<double> ppi) {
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

std::string ReportOf(const GradeToolOptions &o, const Graded &g) {
    std::string text = o.json ? grading::ReportJson(g.report) : grading::ReportText(g.report);
    // A margin worked out only for the plot is not reported.
    if (g.margin && o.margin) {
        // The margin goes in before the last closing brace, so ReportJson must return one object
        // that already has a member: the inserted text starts with a comma.
        if (o.json)
            text.insert(text.rfind('}'), ",\n  \"margin\": " + grading::MarginJson(*g.margin) + "\n");
        else
            text += "\n" + grading::MarginText(*g.margin);
    }
    return text;
}

// --resolution's, else the image's own where --resolution could have said
// it: a PNG may claim anything from one pixel a metre up.
std::optional<double> ResolutionOf(const GradeToolOptions &o, const GreyImage &grey) {
    // One return serves both cases: with no resolution in the image either, o.resolution is empty
    // and sizes stay in pixels.
    if (o.resolution || !grey.ppi)
        return o.resolution;
    if (*grey.ppi >= kMinResolution && *grey.ppi <= kMaxResolution)
        return grey.ppi;
    std::fprintf(stderr,
                 "pdf417-grade: note: the image's own resolution, %s dpi, is not one of %s to %s; sizes are "
                 "given in pixels (--resolution sets one)\n",
                 FormatDouble(*grey.ppi).c_str(), FormatDouble(kMinResolution).c_str(),
                 FormatDouble(kMaxResolution).c_str());
    return std::nullopt;
}

// One image graded, its print growth measured, its files written.
struct ImageOutcome {
    std::string report;
    // Decoded, and graded at least the minimum asked for.
    bool passed = false;
    // Set only when a printer profile is to be saved and this image could be measured for it.
    std::optional<grading::PrinterScan> scan;
    std::string unmeasured; // why it cannot be in a profile
};

// The order matters: the resolution feeds the grading, and the growth must be in the report before
// the report is written out and the scan for the profile is taken from it.
ImageOutcome GradeImage(const GradeToolOptions &o, const std::string &path) {
    const GreyImage grey = ReadImageFile(path);
    grading::GradeOptions gradeOptions;
    gradeOptions.apertureModules = o.aperture;
    gradeOptions.ppi = ResolutionOf(o, grey);
    Graded g = Grade(o, grey, gradeOptions);
    grading::AddPrintGrowth(g.report, g.image, {gradeOptions.ppi, o.printerResolution});
    WriteFiles(o, g, gradeOptions.ppi);
    ImageOutcome outcome;
    outcome.report = ReportOf(o, g);
    // A symbol that does not decode fails even with a minimum grade of 0.
    outcome.passed = g.report.decoded && g.report.overall >= o.minGrade;
    if (o.savePrinter) {
        // The reason is kept instead of thrown, so that one image unfit for the profile does not
        // stop the others from being graded and reported; SavePrinter prints it later.
        try {
            outcome.scan = grading::ScanOf(path, gradeOptions.ppi, g.report.growth.value_or(grading::PrintGrowth{}));
        } catch (const grading::ProfileError &e) {
            outcome.unmeasured = e.what();
        }
        if (!g.report.growth && outcome.unmeasured.empty())
            outcome.unmeasured = path + ": no symbol found";
    }
    return outcome;
}

// The reports one after another: under each image's name, or as a JSON array.
std::string Reports(const GradeToolOptions &o, const std::vector<ImageOutcome> &outcomes) {
    if (outcomes.size() == 1)
        return outcomes.front().report;
    std::string text = o.json ? "[\n" : "";
    // outcomes[i] belongs to o.images[i], since GradeImages adds them in that order.
    for (size_t i = 0; i < outcomes.size(); ++i) {
        // Each JSON report loses its last character, its line end, so that the comma can follow
        // the brace directly. A report must therefore not be empty.
        if (o.json)
            text += outcomes[i].report.substr(0, outcomes[i].report.size() - 1) +
                    (i + 1 < outcomes.size() ? ",\n" : "\n");
        else
            text += (i > 0 ? "\n" : "") + std::string("image: ") + o.images[i] + "\n" + outcomes[i].report;
    }
    return o.json ? text + "]\n" : text;
}

// The profile of what every scan measured; false, having said why, when one
// could not be measured.
bool SavePrinter(const GradeToolOptions &o, const std::vector<ImageOutcome> &outcomes) {
    // The first image without a scan ends the work before anything is written, so a profile never
    // rests on only some of the images. At least one outcome is needed, as the first scan's
    // resolution stands in where none was given.
    std::vector<grading::PrinterScan> scans;
    for (const ImageOutcome &outcome : outcomes) {
        if (!outcome.scan) {
            std::fprintf(stderr, "pdf417-grade: --save-printer %s not written: %s\n", o.savePrinter->c_str(),
                         outcome.unmeasured.c_str());
            return false;
        }
        scans.push_back(*outcome.scan);
    }
    const double printerResolution = o.printerResolution ? *o.printerResolution : scans.front().scanResolution;
    WritePrinterProfileFile(*o.savePrinter, grading::ProfileOf(printerResolution, scans));
    return true;
}

// Reports are printed only after every image is graded, so an exception on a later image leaves
// stdout without any, though the files of earlier images are already written.
int GradeImages(const GradeToolOptions &o) {
    std::vector<ImageOutcome> outcomes;
    for (const std::string &path : o.images)
        outcomes.push_back(GradeImage(o, path));
    std::fputs(Reports(o, outcomes).c_str(), stdout);
    bool passed = true;
    for (const ImageOutcome &outcome : outcomes)
        passed = passed && outcome.passed;
    // The profile is saved even when a grade was too low; failing to save it gives status 1
    // whatever the grades.
    if (o.savePrinter && !SavePrinter(o, outcomes))
        return 1;
    return passed ? 0 : 1;
}
// Gives the exit status: 0 when all passed or help or version was shown, 1 for a low grade or a
// failure while working, 2 for a usage error.
int Run(int argc, char **argv) {
    GradeToolOptions options;
    try {
        options = ParseGradeCommandLine(argc, argv);
    } catch (const UsageError &e) {
        std::fprintf(stderr, "pdf417-grade: %s\n%s", e.what(), GradeShortUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(GradeHelpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("pdf417-grade %s\n", PDF417_VERSION);
        return 0;
    }
    // Usage errors can still arise here, since a printer profile is only applied once an image has
    // been read.
    try {
        return GradeImages(options);
    } catch (const UsageError &e) {
        std::fprintf(stderr, "pdf417-grade: %s\n%s", e.what(), GradeShortUsage());
        return 2;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "pdf417-grade: out of memory\n");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-grade: %s\n", e.what());
    }
    // Reached after the out of memory and general handlers, which only print their message.
    return 1;
}

} // namespace

// Run is an argument of FinishStandardOutput, so everything it prints has been written before the
// output is finished and the status settled.
int main(int argc, char **argv) {
    CommandLine commandLine(argc, argv);
    GuardStandardStreams();
    NewFileMode();
    PrepareHeapForImages();
    return FinishStandardOutput("pdf417-grade", Run(commandLine.Count(), commandLine.Arguments()));
}
