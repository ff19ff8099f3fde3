/*
 * Simulates a print of an image, grades it and returns the report as text and JSON along with the
 * pixels of the print and of its map. GradePreview leaves those pixels raw; PrintPng and MapPng
 * encode such pixels later, after checking that they match the stated size. ReadPreviewProfile
 * stands apart: it turns a printer profile's text into setting strings or a refusal.
 */
#include "PreviewGrade.h"

#include <cstdio>
#include <string>

#include "EncodeGrade.h"
#include "GradeMap.h"
#include "GradeText.h"
#include "ImageWriters.h"
#include "PreviewRequest.h"
#include "PrintGrowth.h"
#include "PrintedGrade.h"
#include "PrinterProfile.h"
#include "ToolErrors.h"

namespace {

// Collects in memory what the PNG writers send, appending each piece so that out holds the bytes
// in the order written.
class MemorySink : public ByteSink {
public:
    void Write(const void *data, size_t size) override {
        const auto *bytes = static_cast<const uint8_t *>(data);
        out.insert(out.end(), bytes, bytes + size);
    }
    std::vector<uint8_t> out;
};

} // namespace

PreviewGraded GradePreview(const PreviewGradeRequest &asked) {
    // Stands outside the try below, so a raster whose bits do not fit its size throws to the
    // caller, while an empty one comes back as NoSymbol with a text.
    CheckRaster(asked.image);
    PreviewGraded graded;
    if (asked.image.width == 0 || asked.image.height == 0) {
        graded.text = "there is no image to grade";
        return graded;
    }
    GradeRequest request;
    // Covers just the four parsers: a refused setting becomes Usage, and an exception from the
    // grading further down goes to the caller.
    try {
        // The flags' own parsers, so that a bad value is refused in the tools' words.
        ParsePrintGain(request, asked.printer.gain, "--print-gain");
        ParsePrintBlur(request, asked.printer.blur, "--print-blur");
        ParsePrintReflectance(request, asked.printer.ink, "--print-ink", &grading::PrintSettings::ink);
        ParsePrintReflectance(request, asked.printer.paper, "--print-paper", &grading::PrintSettings::paper);
    } catch (const UsageError &e) {
        graded.kind = PreviewGraded::Kind::Usage;
        graded.text = e.what();
        return graded;
    }
    request.print.margin = asked.margin;
    // The page plots the margin: every step graded, as --margin-plot grades it.
    request.print.marginEveryStep = true;
    grading::GradeOptions options;
    options.ppi = asked.ppi;
    grading::PrintedGrade printed = grading::GradePrint(asked.image.View(), request.print, options);
    // The kind is still NoSymbol here, and print, map and JSON stay empty although a print was
    // simulated.
    if (!printed.report.found) {
        graded.text = printed.report.problem;
        return graded;
    }
    // Must run before the report is turned into text and JSON, since both are written from the
    // report as it stands then.
    grading::AddPrintGrowth(printed.report, printed.print, {asked.ppi, std::nullopt});
    graded.kind = PreviewGraded::Kind::Graded;
    graded.text = grading::ReportText(printed.report);
    graded.json = grading::ReportJson(printed.report);
    // A symbol that is found but does not decode still counts as Graded, with an overall of 0.
    graded.overall = printed.report.decoded ? printed.report.overall : 0;
    graded.print = grading::ToGrey(printed.print);
    graded.print.ppi = asked.ppi;
    // The map has the size of the simulated print, not of the image that was asked for.
    graded.map = {printed.print.width, printed.print.height, grading::GradeMapPixels(printed.print, printed.report),
                  asked.ppi};
    if (printed.margin) {
        graded.marginSvg = grading::MarginSvg(*printed.margin);
        graded.marginText = grading::MarginText(*printed.margin);
    }
    return graded;
}

std::vector<uint8_t> PrintPng(const GreyImage &print) {
    // The sign tests are needed because the casts wrap: -1 by -1 would multiply to 1 and match a
    // single pixel. Multiplying in 64 bits keeps a size such as 100000 by 100000 from overflowing.
    const bool fits = print.width >= 0 && print.height >= 0 &&
                      print.pixels.size() == static_cast<uint64_t>(print.width) * static_cast<uint64_t>(print.height);
    if (!fits)
        throw ToolError("the print's pixels are not its " + std::to_string(print.width) + " by " +
                        std::to_string(print.height) + " pixels");
    MemorySink png;
    WriteGreyPng(png, print);
    // Returning a member would copy it; the move hands over the buffer of a sink that is finished
    // with.
    return std::move(png.out);
}

namespace {

// Rounds to four decimals, so 0.05 becomes "0.0500" and 1.23456 becomes "1.2346".
std::string Figure(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
}

} // namespace

PreviewProfile ReadPreviewProfile(const PreviewProfileRequest &request) {
    PreviewProfile out;
    try {
        const grading::PrinterProfile p = grading::ReadPrinterProfile(request.text);
        out.gainAlong = Figure(p.gainAlongDots);
        out.gainAcross = Figure(p.gainAcrossDots);
        out.blur = Figure(p.blurDots);
        out.ink = Figure(p.ink);
        out.paper = Figure(p.paper);
        out.printerResolution = p.printerResolution;
        out.scans = static_cast<int>(p.scans.size());
        // Called for its refusal alone; whatever it writes to this request is dropped. The inner
        // try keeps a resolution mismatch out of error, so the settings filled in above are
        // returned together with resolutionProblem.
        grading::PrintRequest ignored;
        try {
            grading::UsePrinterProfile(p, {}, request.ppi, ignored);
        } catch (const grading::ProfileError &e) {
            out.resolutionProblem = e.what();
        }
    } catch (const grading::ProfileError &e) {
        // Reached when the reader itself refuses the text, before a setting is assigned, so the
        // setting strings are empty whenever error is set.
        out.error = e.what();
        out.field = e.field;
    }
    return out;
}

std::vector<uint8_t> MapPng(const PreviewMap &map) {
    // Three bytes a pixel, so a 2 by 2 map needs 12; the leading 64-bit 3 makes the whole product
    // 64 bits wide.
    const bool fits = map.width >= 0 && map.height >= 0 &&
                      map.rgb.size() ==
                          uint64_t{3} * static_cast<uint64_t>(map.width) * static_cast<uint64_t>(map.height);
    if (!fits)
        throw ToolError("the map's pixels are not its " + std::to_string(map.width) + " by " +
                        std::to_string(map.height) + " RGB pixels");
    MemorySink png;
    WriteRgbPng(png, map.width, map.height, map.rgb.data(), map.ppi);
    return std::move(png.out);
}
