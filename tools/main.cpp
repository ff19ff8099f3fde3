// pdf417-encode: a command-line host of the PDF417 plug-in.  It reaches the
// plug-in only as any host does: dlopen, the entry table, host records.

#include <cstdio>
#include <exception>

#include "Batch.h"
#include "EncodeSession.h"
#include "MessageInput.h"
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

int RunSingle(const Options &o, const RecordPlan &plan) {
    std::string message = o.message ? *o.message : ReadAllBytes(*o.input);
    if (o.stripNewline)
        message = StripOneNewline(std::move(message));

    if (o.printParams)
        plan.PrintParams(o.output && *o.output == "-" ? stderr : stdout);
    if (!o.output)
        return 0;

    const ImageFormat format = o.format ? *o.format : *o.output == "-" ? ImageFormat::Pbm : *FormatFromPath(*o.output);
    const EncodeSession session(o, plan);
    try {
        session.EncodeTo(message, *o.output, format);
    } catch (const EncodeFailure &e) {
        std::fprintf(stderr, "pdf417-encode: cannot encode: %s\n", plan.ExplainFailure(e.Status()).c_str());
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
    if (o.verify && !VerifyAvailable())
        throw ToolError("--verify: this pdf417-encode was built without zxing-cpp, so it cannot read symbols "
                        "back; install libzxing-dev and rebuild");
    const RecordPlan plan(o);
    plan.PrintNotes(stderr);
    if (o.mode == Options::Mode::Batch)
        return RunBatch(o, plan);
    return RunSingle(o, plan);
}

} // namespace

int main(int argc, char **argv) {
    try {
        return Run(ParseCommandLine(argc, argv));
    } catch (const UsageError &e) {
        std::fprintf(stderr, "pdf417-encode: %s\n%s", e.what(), ShortUsage());
        return 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-encode: %s\n", e.what());
        return 1;
    }
}
