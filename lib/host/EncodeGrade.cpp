/*
 * Reads the print flags into a GradeRequest, then prints a drawn image by it, grades the print and
 * words the result. The parsers note in given which settings came from flags, and GradeDrawn hands
 * that to the printer profile, so parsing must be over before it runs. A profile that does not
 * apply and a print that does not pass come back in the outcome's error, while a print file that
 * cannot be written as PNG throws ToolError.
 */
#include "EncodeGrade.h"

#include <stdexcept>

#include "GradeText.h"
#include "Grades.h"
#include "ImageError.h"
#include "ImageFiles.h"
#include "Numbers.h"
#include "OutputFile.h"
#include "PrintGrowth.h"
#include "PrinterProfileFile.h"
#include "ToolErrors.h"

void ParsePrintGain(GradeRequest &request, const std::string &value, const std::string &flag) {
    try {
        // Both gains are parsed before the request is touched, so a bad value leaves it as it was.
        const auto [x, y] = grading::ParseGains(value);
        request.print.gainX = x;
        request.print.gainY = y;
        request.given.gain = true;
    } catch (const std::invalid_argument &e) {
        throw UsageError(flag + ": " + e.what());
    }
}

void ParsePrintBlur(GradeRequest &request, const std::string &value, const std::string &flag) {
    request.print.rest.blur = ParseDouble(value, true, flag);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(request.print.rest.blur >= 0 && request.print.rest.blur <= 20))
        throw UsageError(flag + " must be 0 to 20 dots");
    request.given.blur = true;
}

void ParsePrintReflectance(GradeRequest &request, const std::string &value, const std::string &flag,
                           double grading::PrintSettings::*setting) {
    const double v = ParseDouble(value, true, flag);
    if (!(v >= 0 && v <= 1))
        throw UsageError(flag + " must be 0 to 1");
    request.print.rest.*setting = v;
    // Or-ed, so that parsing the paper value does not clear the mark an earlier ink value set.
    request.given.ink = request.given.ink || setting == &grading::PrintSettings::ink;
    request.given.paper = request.given.paper || setting == &grading::PrintSettings::paper;
}

// Only reads the profile; PrintOf applies it later, when the resolution and the other flags are
// known.
void ParsePrinter(GradeRequest &request, const std::string &path, const std::string &flag) {
    request.printer = ReadPrinterProfileFile(path, flag);
    request.printerFile = path;
}

namespace {

// The print the flags and the profile ask for; a profile of another
// resolution than the image's is said as the outcome's error.
grading::PrintRequest PrintOf(const GradeRequest &request, std::optional<double> ppi, std::string &error) {
    grading::PrintRequest print = request.print;
    if (request.printer) {
        try {
            grading::UsePrinterProfile(*request.printer, request.given, ppi, print);
        } catch (const grading::ProfileError &e) {
            error = "--printer " + request.printerFile + ": " + e.what();
        }
    }
    return print;
}

} // namespace

GradeOutcome GradeDrawn(const GradeRequest &request, const RasterView &drawn, std::optional<double> ppi, int shaveX,
                        int shaveY, bool force) {
    grading::GradeOptions options;
    options.ppi = ppi;
    GradeOutcome outcome;
    const grading::PrintRequest print = PrintOf(request, ppi, outcome.error);
    // With an error set, print may lack the profile's values, so nothing is graded.
    if (!outcome.error.empty())
        return outcome;
    grading::PrintedGrade printed = grading::GradePrint(drawn, print, options);
    // Has to come before ReportText, which words this report.
    grading::AddPrintGrowth(printed.report, printed.print, {ppi, std::nullopt});
    if (request.printModel && printed.report.found) {
        GreyImage print = grading::ToGrey(printed.print);
        print.ppi = ppi;
        OutputFile file(*request.printModel, force);
        OutputStreamSink sink(file.Stream());
        try {
            WriteGreyPng(sink, print);
        } catch (const ImageError &e) {
            throw ToolError(*request.printModel + ": " + e.what());
        }
        // Reached only once the whole PNG is written; an ImageError leaves before Commit.
        file.Finish();
        file.Commit();
    }
    // A margin asked for without --grade gives the margin text alone.
    if (request.grade || !request.print.margin)
        outcome.report = grading::ReportText(printed.report);
    if (printed.margin) {
        outcome.report += "\n" + grading::MarginText(*printed.margin);
        auto absolute = [](const std::optional<int> &centring, int own, const char *flag) {
            // The centring is relative to the shave already in the image: own shave 4 and centring
            // -1 give "--xshave 3". An axis without one gives an empty string and is left out.
            return centring ? std::string(flag) + " " + std::to_string(own + *centring) : std::string();
        };
        const std::string x = absolute(printed.margin->x.centringShave, shaveX, "--xshave");
        const std::string y = absolute(printed.margin->y.centringShave, shaveY, "--yshave");
        if (!x.empty() || !y.empty())
            outcome.report += "for this printer, encode with " + x + (x.empty() || y.empty() ? "" : " ") + y + "\n";
    }
    while (!outcome.report.empty() && outcome.report.back() == '\n')
        outcome.report.pop_back(); // the tool ends each note with its own
    const double overall = printed.report.decoded ? printed.report.overall : 0;
    if (!printed.report.decoded)
        outcome.error = "the printed symbol: " +
                        (printed.report.problem.empty() ? std::string("does not decode") : printed.report.problem);
    else if (overall < 1.5)
        outcome.error = std::string("the printed symbol grades ") + grading::GradeLetter(overall) + ", below C";
    return outcome;
}
