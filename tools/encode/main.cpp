// pdf417-encode: a command-line host of the PDF417 plug-in.  It reaches the
// plug-in only as any host does: dlopen, the entry table, host records.

#include <cctype>
#include <cstdio>
#include <exception>

#include "Batch.h"
#include "Capacity.h"
#include "CommandLine.h"
#include "EncodeSession.h"
#include "Fit.h"
#include "ImageFiles.h"
#include "ImageHeap.h"
#include "Interrupts.h"
#include "MessageInput.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plugin.h"
#include "RecordPlan.h"
#include "ResultReport.h"
#include "StandardOutput.h"
#include "ToolErrors.h"
#include "Usage.h"
#include "Verify.h"

namespace {

// The plug-in must load for this report; if that throws, nothing has been printed yet and
// RunCommandLine turns the error into status 1.
int RunInfo(const Options &o) {
    const PluginLibrary plugin(o.plugin);
    const ZephrinPMPInterface &t = plugin.Table();
    // The software name needs no world; the other four are the world's.
    const std::string software = QueryString(t.PMPGetSoftwareName);
    // Declared after the library, so the world ends before the library is let go.
    const PluginWorld world(plugin);
    std::printf("software name:     %s\n", software.c_str());
    std::printf("display name:      %s\n", QueryString(t.PMPGetDisplayName).c_str());
    std::printf("version:           %s\n", QueryString(t.PMPGetVersion).c_str());
    std::printf("description:       %s\n", QueryString(t.PMPGetDescription).c_str());
    std::printf("interface version: %s\n", QueryString(t.PMPGetInterfaceVersion).c_str());
    std::printf("plug-in file:      %s\n", plugin.Path().c_str());
    std::printf("verify:            %s\n",
                VerifyAvailable() ? "available (zxing-cpp)" : "not available: built without zxing-cpp");
    return 0;
}

int RunVersion(const Options &o) {
    std::printf("pdf417-encode %s\n", PDF417_VERSION);
    // The tool's own version is printed and flushed before the plug-in is loaded, so it still
    // appears when loading throws and the run ends in status 1.
    std::fflush(stdout);
    const PluginLibrary plugin(o.plugin);
    const ZephrinPMPInterface &t = plugin.Table();
    const PluginWorld world(plugin);
    std::printf("plug-in: %s %s (interface version %s)\n", QueryString(t.PMPGetDisplayName).c_str(),
                QueryString(t.PMPGetVersion).c_str(), QueryString(t.PMPGetInterfaceVersion).c_str());
    return 0;
}

// The default level's capacity, when the plug-in can be loaded.
std::string HelpCapacity(const Options &o) {
    // Any failure here yields an empty text, so --help works even where no plug-in is installed.
    try {
        const PluginLibrary plugin(o.plugin);
        const PluginEncoder encoder(plugin);
        const SymbolSettings defaults;
        const std::string capacity = CapacityText(MeasureCapacity(encoder, defaults.ecc), " (the default level)");
        // The text becomes a sentence of its own, so its first letter is raised. The cast to
        // unsigned char is needed because toupper is undefined for negative values.
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(capacity[0])))) +
               capacity.substr(1) + "; the man page lists every level.";
    } catch (const std::exception &) {
        return {};
    }
}

// A PNG the writer cannot make is refused before anything is encoded.
void CheckRequestedPng(const RecordPlan &plan) {
    const std::optional<int32_t> width = plan.Pixels(Setting::ImageWidth);
    const std::optional<int32_t> height = plan.Pixels(Setting::ImageHeight);
    // A side the plan gives no pixels for is passed as 0, so only sizes really asked for are
    // weighed here.
    CheckPngSize(width.value_or(0), height.value_or(0), "the requested image");
}

// What a symbol holds at the run's level, in words; empty when the plug-in
// cannot be asked.
std::string CapacityFor(const Options &o, const RecordPlan &plan) {
    // This text only adds to an error that is already being reported; a plug-in that cannot load
    // must not take that error's place.
    try {
        const PluginLibrary plugin(o.plugin);
        const PluginEncoder encoder(plugin);
        // The level in the plan comes first; the settings' level serves only when the plan has
        // none.
        return CapacityText(MeasureCapacity(encoder, plan.Level().value_or(o.settings.ecc)));
    } catch (const std::exception &) {
        return {};
    }
}

std::string WithCapacity(const std::string &text, const std::string &capacity) {
    return capacity.empty() ? text : text + "; " + capacity;
}

// A message argument wins over an input file. One of the two must be set, since the input is
// dereferenced without a check once there is no message.
std::string ReadSingleMessage(const Options &o, const RecordPlan &plan) {
    if (o.message && o.message->size() > kMaxInputBytes)
        throw ToolError(WithCapacity("the message argument: " + InputTooLargeText(), CapacityFor(o, plan)));
    if (o.message)
        return *o.message;
    try {
        InputMessage input = ReadMessage(*o.input);
        if (input.byteOrderMarkDropped)
            Tell("note: " + (*o.input == "-" ? std::string("standard input") : *o.input) +
                 " begins with a UTF-8 byte-order mark, which is not part of the message: dropped");
        // The bytes are a member of a local, which a plain return would copy; the move avoids that
        // for large inputs.
        return std::move(input.bytes);
    } catch (const InputTooLarge &e) {
        // Only the too-large error gains the capacity text; other read errors pass through
        // unchanged.
        throw ToolError(WithCapacity(e.what(), CapacityFor(o, plan)));
    }
}

int RunSingle(const Options &o, const RecordPlan &plan) {
    std::string message = ReadSingleMessage(o, plan);
    // Stripping comes before the fit branch, so a fitted message loses its newline just as an
    // ordinary one does.
    if (o.stripNewline)
        message = StripOneNewline(std::move(message));
    if (o.fit)
        return RunFit(o, message);

    // The records move to standard error when the image goes to standard output, so that they do
    // not mix with its bytes.
    if (o.printParams)
        plan.PrintParams(o.output && *o.output == "-" ? stderr : stdout);
    // A run without an output file is complete here, with status 0 and nothing encoded.
    if (!o.output)
        return 0;

    // An explicit format wins, then PBM for standard output, then the path's ending. That last
    // result is dereferenced unchecked, so a path with an unknown ending must have been refused
    // earlier.
    const ImageFormat format = o.format ? *o.format : *o.output == "-" ? ImageFormat::Pbm : *FormatFromPath(*o.output);
    if (format == ImageFormat::Png)
        CheckRequestedPng(plan);
    const EncodeSession session(o, plan);
    EncodeResult result = session.Encode(message, *o.output, format);
    // Notes, report and exit status all come after the commit, so they describe the result as the
    // commit left it.
    result.Commit();
    TellNotes(result);
    PrintReport(result, *o.output == "-");
    if (!result.Failed())
        return 0;
    // The context is worked out only for a plug-in status, by way of the session's encoder and the
    // same message; a file or check failure has its own text already.
    const RecordPlan::FailureContext context = result.status
                                                   ? FailureContextFor(session.Encoder(), plan, o.settings.ecc,
                                                                       *result.status, message)
                                                   : RecordPlan::FailureContext{};
    Tell(FailureText(result, plan, true, context));
    return 1;
}

// Help, info and version return before a plan is made, so the checks below cannot stop them. The
// remaining refusals come before a message is read or anything is encoded.
int Run(const Options &o) {
    if (o.mode == Options::Mode::Help) {
        std::fputs(HelpText(HelpCapacity(o)).c_str(), stdout);
        return 0;
    }
    if (o.mode == Options::Mode::Info)
        return RunInfo(o);
    if (o.mode == Options::Mode::Version)
        return RunVersion(o);
    if (o.verify && !VerifyAvailable())
        throw ToolError(std::string("--verify: ") + VerifyUnavailableReason());
    const RecordPlan plan(o);
    if (const std::optional<std::string> refusal = plan.ShaveRefusal())
        throw ToolError(*refusal);
    plan.PrintNotes(stderr);
    InstallInterruptHandlers(o.mode != Options::Mode::Batch);
    if (o.mode == Options::Mode::Batch) {
        if (o.format.value_or(FormatFromPath(o.outputPattern.value_or(".png")).value_or(ImageFormat::Png)) ==
            ImageFormat::Png)
            CheckRequestedPng(plan);
        return RunBatch(o, plan);
    }
    return RunSingle(o, plan);
}

int RunCommandLine(int argc, char **argv) {
    // Handlers are tried in order, so the one for usage errors must stay ahead of the general one:
    // it adds the short usage and returns 2, while other failures return 1.
    try {
        return Run(ParseCommandLine(argc, argv));
    } catch (const UsageError &e) {
        Tell(e.what());
        std::fputs(ShortUsage(), stderr);
        return 2;
    } catch (const std::exception &e) {
        Tell(e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    CommandLine commandLine(argc, argv);
    GuardStandardStreams();
    KeepImageBuffersOnTheHeap();
    NewFileMode(); // before any thread: reading the umask sets it for a moment
    // The run is an argument of this call, so it has finished, and its exit status is known,
    // before standard output is finished.
    return FinishStandardOutput("pdf417-encode", RunCommandLine(commandLine.Count(), commandLine.Arguments()));
}
