// pdf417-grade: grades the PDF417 symbol of an image as a verifier would.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "GradeCommandLine.h"
#include "GradeMap.h"
#include "GradeText.h"
#include "Grades.h"
#include "ImageError.h"
#include "ImageFiles.h"
#include "ImageReader.h"
#include "ImageWriters.h"
#include "Margin.h"
#include "OutputFile.h"
#include "PrintModel.h"
#include "PrintedGrade.h"
#include "Progress.h"
#include "StandardOutput.h"
#include "SymbolGrader.h"
#include "ToolErrors.h"

namespace {

struct Graded {
    grading::GradeReport report;
    grading::ReflectanceImage image; // what was graded
    std::optional<grading::ReflectanceImage> print;
    std::optional<grading::MarginReport> margin;
};

grading::PrintRequest RequestOf(const GradeToolOptions &o, Progress &progress) {
    grading::PrintRequest request;
    if (o.gain) {
        request.gainX = o.gain->first;
        request.gainY = o.gain->second;
    }
    request.rest = o.print;
    request.margin = o.margin || o.marginPlot;
    request.marginTable = o.marginTable || o.marginPlot;
    const auto start = std::chrono::steady_clock::now();
    request.progress = [&progress, start](int done, int total) {
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        const long left = std::lround(spent.count() * (total - done) / done);
        progress.Show("margin: " + std::to_string(done) + " of " + std::to_string(total) + " prints graded, about " +
                      (left < 60 ? std::to_string(left) + " s" : std::to_string((left + 30) / 60) + " min") + " left");
    };
    return request;
}

Graded Grade(const GradeToolOptions &o, const GreyImage &grey, const grading::GradeOptions &gradeOptions) {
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
    if (g.margin && o.margin) {
        if (o.json)
            text.insert(text.rfind('}'), ",\n  \"margin\": " + grading::MarginJson(*g.margin) + "\n");
        else
            text += "\n" + grading::MarginText(*g.margin);
    }
    return text;
}

int GradeImage(const GradeToolOptions &o) {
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
    return FinishStandardOutput("pdf417-grade", Run(argc, argv));
}
