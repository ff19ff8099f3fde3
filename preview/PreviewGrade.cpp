#include "PreviewGrade.h"

#include "EncodeGrade.h"
#include "GradeMap.h"
#include "GradeText.h"
#include "ImageWriters.h"
#include "PrintedGrade.h"
#include "ToolErrors.h"

namespace {

class MemorySink : public ByteSink {
public:
    void Write(const void *data, size_t size) override {
        const auto *bytes = static_cast<const uint8_t *>(data);
        out.insert(out.end(), bytes, bytes + size);
    }
    std::vector<uint8_t> out;
};

} // namespace

PreviewGraded GradePreview(const PreviewOutcome &outcome, const PreviewPrinter &printer, bool margin) {
    PreviewGraded graded;
    if (outcome.kind != PreviewOutcome::Kind::Image) {
        graded.text = "there is no image to grade";
        return graded;
    }
    GradeRequest request;
    try {
        // The flags' own parsers, so that a bad value is refused in the tools' words.
        ParsePrintGain(request, printer.gain, "--print-gain");
        ParsePrintBlur(request, printer.blur, "--print-blur");
    } catch (const UsageError &e) {
        graded.kind = PreviewGraded::Kind::Usage;
        graded.text = e.what();
        return graded;
    }
    request.print.margin = margin;
    grading::GradeOptions options;
    options.ppi = outcome.ppi;
    grading::PrintedGrade printed = grading::GradePrint(outcome.image.View(), request.print, options);
    if (!printed.report.found) {
        graded.text = printed.report.problem;
        return graded;
    }
    graded.kind = PreviewGraded::Kind::Graded;
    graded.text = grading::ReportText(printed.report);
    graded.json = grading::ReportJson(printed.report);
    graded.overall = printed.report.decoded ? printed.report.overall : 0;
    graded.print = grading::ToGrey(printed.print);
    graded.print.ppi = outcome.ppi;
    MemorySink map;
    grading::WriteGradeMap(map, printed.print, printed.report, outcome.ppi);
    graded.map = std::move(map.out);
    if (printed.margin) {
        graded.marginSvg = grading::MarginSvg(*printed.margin);
        graded.marginText = grading::MarginText(*printed.margin);
    }
    return graded;
}

std::vector<uint8_t> PrintPng(const GreyImage &print) {
    MemorySink png;
    WriteGreyPng(png, print);
    return std::move(png.out);
}
