/*
 * Runs the encoder tool's layout search for a field and a printer, and hands back the tool's
 * heading, counts, table and JSON. FitPreview checks the message size, then has FitOptions turn
 * the request into command-line words for the tool's own parser. The parsed options give the field
 * and the printer that the search and the report share. Standard exceptions thrown on the way end
 * as a kind and a text in the result, so the caller reads the kind first.
 */
#include "PreviewFit.h"

#include <vector>

#include "FitReport.h"
#include "MessageInput.h"
#include "Numbers.h"
#include "Options.h"
#include "Plugin.h"
#include "PreviewRequest.h"
#include "PrinterProfile.h"
#include "ToolErrors.h"

namespace {

// The tool's own parser and checks, on the flags a run of --fit would take.
Options FitOptions(const PreviewFitRequest &request) {
    const PreviewFitField &f = request.field;
    // The parser is given an input and an output like any run, but neither is opened here: the
    // message comes from the request, and the result is text and JSON.
    std::vector<std::string> words = {"pdf417-encode",
                                      "--fit",
                                      "--width",
                                      FormatDouble(f.width),
                                      "--height",
                                      FormatDouble(f.height),
                                      "--resolution",
                                      FormatDouble(f.resolution),
                                      "-i",
                                      "-",
                                      "-o",
                                      "fit.png"};
    // A profile replaces the Printer fields, so gain and blur are sent just when it is empty; ink
    // and paper follow the same rule below.
    if (request.profile.empty())
        words.insert(words.end(), {"--print-gain", request.printer.gain, "--print-blur", request.printer.blur});
    words.insert(words.end(), request.flags.begin(), request.flags.end());
    // These pointers lead into the strings of words, so every insertion must come before this
    // loop: a later one could move the strings and leave argv dangling.
    std::vector<const char *> argv;
    for (const std::string &w : words) {
        // A command line cannot carry one, and the parser would read the flag cut short.
        if (w.find('\0') != std::string::npos)
            throw UsageError("a setting holds a NUL character, which no command line can carry");
        argv.push_back(w.c_str());
    }
    Options o = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (!request.profile.empty()) {
        try {
            o.grade.printer = grading::ReadPrinterProfile(request.profile);
        } catch (const grading::ProfileError &e) {
            // Rethrown as a usage error so that FitPreview reports a bad profile as Usage, like a
            // bad flag, and not as Error.
            throw UsageError(std::string("--printer: ") + e.what());
        }
        // A label for the heading, which takes printerFile; the profile came as text and has no
        // file name.
        o.grade.printerFile = "the profile";
    } else {
        ParsePrintReflectance(o.grade, request.printer.ink, "--print-ink", &grading::PrintSettings::ink);
        ParsePrintReflectance(o.grade, request.printer.paper, "--print-paper", &grading::PrintSettings::paper);
    }
    return o;
}

} // namespace

PreviewFit FitPreview(const PreviewFitRequest &request) {
    PreviewFit fit;
    try {
        // A message of exactly kMaxInputBytes still passes.
        if (request.message.size() > kMaxInputBytes)
            throw ToolError("the message: " + InputTooLargeText());
        const Options o = FitOptions(request);
        const FitRequest field = FitRequestOf(o);
        const grading::FitPrinter printer = FitPrinterFor(o.grade, field.resolution);
        const ZephrinPMPInterface table = LinkedInPlugin();
        const PluginEncoder encoder(table);
        const FitSearch search = SearchLayouts(encoder, request.message, field, printer);
        fit.json = FitJson(field, printer, search);
        fit.text = FitHeading(field, printer, o.grade, o.grade.printerFile) + "\n" + FitCounts(search) + "\n";
        // JSON, heading and counts are already filled in, so a search without a layout still
        // returns them, with the reason in place of the table.
        if (!search.noLayout.empty()) {
            fit.kind = PreviewFit::Kind::NoLayout;
            fit.text += search.noLayout + "\n";
            return fit;
        }
        fit.text += "\n" + FitTable(search);
        fit.kind = PreviewFit::Kind::Fitted;
    } catch (const UsageError &e) {
        // Handlers are tried in order, so this one must stay above the std::exception one, which
        // would report a usage error as Error.
        fit.kind = PreviewFit::Kind::Usage;
        fit.text = e.what();
    } catch (const std::exception &e) {
        fit.kind = PreviewFit::Kind::Error;
        fit.text = e.what();
    }
    return fit;
}
