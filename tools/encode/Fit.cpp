#include "Fit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "EncodeSession.h"
#include "FitReport.h"
#include "Grades.h"
#include "ImageFiles.h"
#include "OutputFile.h"
#include "Plugin.h"
#include "RecordPlan.h"
#include "ResultReport.h"
#include "ToolErrors.h"

namespace {

constexpr double kAcceptable = 1.5; // grade C

// The run's options with the chosen layout's settings, which the tool's own
// record plan turns into the very records the fit sent.
Options ChosenOptions(const Options &o, const FitRequest &request, const FitSetting &s) {
    Options chosen = o;
    chosen.fit = false;
    chosen.fitJson.reset();
    chosen.settings.resolution = request.resolution;
    chosen.settings.moduleWidth = s.moduleDots / request.resolution;
    chosen.settings.rowHeight = s.rowDots / request.resolution;
    chosen.settings.ecc = s.level;
    return chosen;
}

// The chosen layout encoded and written as any run writes its image, by
// the tool's own record plan: the very records the fit sent, and prints.
EncodeResult WriteChosen(const Options &o, const FitRequest &request, const FitCandidate &c,
                         const std::string &message) {
    const Options chosen = ChosenOptions(o, request, c.setting);
    const RecordPlan plan(chosen);
    const ImageFormat format = o.format ? *o.format : *o.output == "-" ? ImageFormat::Pbm : *FormatFromPath(*o.output);
    if (format == ImageFormat::Png)
        CheckPngSize(c.image.width, c.image.height, "the chosen image");
    const EncodeSession session(chosen, plan);
    return session.Encode(message, *o.output, format);
}

// A text file in place of path once whole, read back before it is.
void WriteTextFile(const std::string &path, const std::string &text, bool force) {
    OutputFile file(path, force);
    file.Stream().Write(text.data(), text.size());
    file.Finish();
    const std::string written = file.ReadBackPath();
    if (!written.empty()) {
        // One byte more than was written is read, if it is there, so that a longer file shows.
        std::ifstream in(written, std::ios::binary);
        std::string back(text.size() + 1, '\0');
        in.read(back.data(), static_cast<std::streamsize>(back.size()));
        back.resize(static_cast<size_t>(in.gcount()));
        if (back != text)
            throw ToolError("cannot write " + path + ": it does not read back as written");
    }
    file.Commit();
}

// A word a POSIX shell takes as it is: plain ones bare, others in single
// quotes, so that a name with spaces or a $ pastes back as the same name.
std::string ShellWord(const std::string &w) {
    const bool plain = !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("_./:=,+-@%", c) != nullptr;
    });
    if (plain)
        return w;
    std::string quoted = "'";
    for (const char c : w)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "-i FILE", the message quoted for a shell, or MESSAGE where it would not
// show on a terminal.
std::string MessageWords(const Options &o) {
    if (o.input)
        return "-i " + ShellWord(*o.input);
    const std::string &m = *o.message;
    const bool printable = std::all_of(m.begin(), m.end(),
                                       [](char c) { return std::isprint(static_cast<unsigned char>(c)) != 0; });
    return printable && !m.empty() ? ShellWord(m) : "MESSAGE";
}

void PrintChosen(std::FILE *out, const Options &o, const FitSearch &search) {
    const FitCandidate &c = search.candidates[search.ranking.order.front()];
    std::fprintf(out, "\nchosen: rank 1, %d-dot modules, %d-dot rows, level %d; the records that draw it:\n",
                 c.setting.moduleDots, c.setting.rowDots, c.setting.level);
    std::fprintf(out, "pdf417-encode %s -o %s %s\n", FitParamFlags(c).c_str(), ShellWord(*o.output).c_str(),
                 MessageWords(o).c_str());
}

} // namespace

int RunFit(const Options &o, const std::string &message) {
    const FitRequest request = FitRequestOf(o);
    const grading::FitPrinter printer = FitPrinterFor(o.grade, request.resolution);
    FitSearch search;
    {
        const PluginLibrary plugin(o.plugin);
        const PluginEncoder encoder(plugin);
        search = SearchLayouts(encoder, message, request, printer);
    }
    std::FILE *out = *o.output == "-" ? stderr : stdout;
    std::fprintf(out, "%s\n%s\n", FitHeading(request, printer, o.grade, o.grade.printerFile).c_str(),
                 FitCounts(search).c_str());
    if (o.fitJson)
        WriteTextFile(*o.fitJson, FitJson(request, printer, search), o.force);
    if (!search.noLayout.empty()) {
        Tell(search.noLayout);
        return 1;
    }
    std::fprintf(out, "\n%s", FitTable(search).c_str());
    PrintChosen(out, o, search);
    std::fflush(out);
    EncodeResult result = WriteChosen(o, request, search.candidates[search.ranking.order.front()], message);
    const grading::LayoutScore &best = search.ranking.scores[search.ranking.order.front()];
    if (!result.Failed() && best.held < kAcceptable) {
        result.error = "the best layout in this field grades " + std::string(1, grading::GradeLetter(best.held)) +
                       " on this printer, below C";
        result.unverified = true;
    }
    result.Commit();
    TellNotes(result);
    if (!result.Failed())
        return 0;
    Tell(result.status ? "cannot encode the chosen layout: status " + std::to_string(*result.status) : result.error);
    return 1;
}
