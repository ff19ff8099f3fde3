// pdf417-encode: a command-line host of the PDF417 plug-in.  It reaches the
// plug-in only as any host does: dlopen, the entry table, host records.

#include <cstdio>
#include <exception>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "Batch.h"
#include "EncodeSession.h"
#include "ImageFiles.h"
#include "MessageInput.h"
#include "OutputFile.h"
#include "Options.h"
#include "Plugin.h"
#include "RecordPlan.h"
#include "ToolErrors.h"
#include "Usage.h"
#include "Verify.h"

namespace {

int RunInfo(const Options &o) {
    const PluginLibrary plugin(o.plugin);
    const ZephrinPMPInterface &t = plugin.Table();
    // The software name needs no world; the other four are the world's.
    const std::string software = QueryString(t.PMPGetSoftwareName);
    const PluginWorld world(plugin);
    std::printf("software name:     %s\n", software.c_str());
    std::printf("display name:      %s\n", QueryString(t.PMPGetDisplayName).c_str());
    std::printf("version:           %s\n", QueryString(t.PMPGetVersion).c_str());
    std::printf("description:       %s\n", QueryString(t.PMPGetDescription).c_str());
    std::printf("interface version: %s\n", QueryString(t.PMPGetInterfaceVersion).c_str());
    std::printf("plug-in file:      %s\n", plugin.Path().c_str());
    std::printf("verify:            %s\n", VerifyAvailable() ? "available (zxing-cpp)"
                                                             : "not available: built without zxing-cpp");
    return 0;
}

int RunVersion(const Options &o) {
    // Printed and flushed before the plug-in is loaded, so the tool's own version appears even
    // when loading throws.
    std::printf("pdf417-encode %s\n", PDF417_VERSION);
    std::fflush(stdout);
    const PluginLibrary plugin(o.plugin);
    const ZephrinPMPInterface &t = plugin.Table();
    const PluginWorld world(plugin);
    std::printf("plug-in: %s %s (interface version %s)\n", QueryString(t.PMPGetDisplayName).c_str(),
                QueryString(t.PMPGetVersion).c_str(), QueryString(t.PMPGetInterfaceVersion).c_str());
    return 0;
}

// A PNG the writer cannot make is refused before anything is encoded.
void CheckRequestedPng(const RecordPlan &plan) {
    const std::optional<int32_t> width = plan.Pixels(Setting::ImageWidth);
    const std::optional<int32_t> height = plan.Pixels(Setting::ImageHeight);
    // A side the plan does not give goes in as 0, so the check still runs when just one of the two
    // is known.
    CheckPngSize(width.value_or(0), height.value_or(0), "the requested image");
}

int RunSingle(const Options &o, const RecordPlan &plan) {
    if (o.message && o.message->size() > kMaxInputBytes)
        throw ToolError("the message argument: " + InputTooLargeText());
    std::string message = o.message ? *o.message : ReadMessage(*o.input);
    if (o.stripNewline)
        message = StripOneNewline(std::move(message));

    if (o.printParams)
        plan.PrintParams(o.output && *o.output == "-" ? stderr : stdout);
    if (!o.output)
        return 0;

    const ImageFormat format = o.format ? *o.format : *o.output == "-" ? ImageFormat::Pbm : *FormatFromPath(*o.output);
    if (format == ImageFormat::Png)
        CheckRequestedPng(plan);
    const EncodeSession session(o, plan);
    EncodeResult result = session.Encode(message, *o.output, format);
    result.Commit();
    for (const std::string &w : result.warnings)
        std::fprintf(stderr, "pdf417-encode: %s\n", w.c_str());
    for (const std::string &n : result.notes)
        std::fprintf(stderr, "pdf417-encode: %s\n", n.c_str());
    if (result.status) {
        std::fprintf(stderr, "pdf417-encode: cannot encode: %s\n", plan.ExplainFailure(*result.status).c_str());
        return 1;
    }
    if (!result.error.empty()) {
        std::fprintf(stderr, "pdf417-encode: %s\n", result.error.c_str());
        return 1;
    }
    return 0;
}

int Run(const Options &o) {
    if (o.mode == Options::Mode::Help) {
        std::fputs(HelpText(), stdout);
        return 0;
    }
    if (o.mode == Options::Mode::Info)
        return RunInfo(o);
    if (o.mode == Options::Mode::Version)
        return RunVersion(o);
    if (o.verify && !VerifyAvailable())
        throw ToolError("--verify: this pdf417-encode was built without zxing-cpp, so it cannot read symbols "
                        "back; install libzxing-dev and rebuild");
    const RecordPlan plan(o);
    plan.PrintNotes(stderr);
    if (o.mode == Options::Mode::Batch) {
        if (o.format.value_or(FormatFromPath(o.outputPattern.value_or(".png")).value_or(ImageFormat::Png)) ==
            ImageFormat::Png)
            CheckRequestedPng(plan);
        return RunBatch(o, plan);
    }
    return RunSingle(o, plan);
}

// Each PNG takes and gives back zlib's few hundred kilobytes of state; by
// default glibc maps and unmaps that every time, and on N threads the unmaps
// stall them all.  Kept on the heap, a batch runs far faster.
void KeepImageBuffersOnTheHeap() {
#ifdef __GLIBC__
    // Blocks under 4 MiB are now normally served from the heap, and free memory at its top is
    // given back only beyond 64 MiB. Setting these also turns off glibc's own adjustment of the
    // thresholds.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace

// The allocator settings come first so that they cover all later work. Exit status 2 is kept for a
// bad command line, 1 for other failures.
int main(int argc, char **argv) {
    KeepImageBuffersOnTheHeap();
    NewFileMode(); // before any thread: reading the umask sets it for a moment
    try {
        return Run(ParseCommandLine(argc, argv));
    } catch (const UsageError &e) {
        // Handlers are tried in order, so this one stands ahead of the general handler to add the
        // short usage text.
        std::fprintf(stderr, "pdf417-encode: %s\n%s", e.what(), ShortUsage());
        return 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-encode: %s\n", e.what());
        return 1;
    }
}
