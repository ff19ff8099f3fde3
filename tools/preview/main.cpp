// pdf417-preview: serves the preview's static site on 127.0.0.1 until
// SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>

#include "PreviewCommandLine.h"
#include "SiteFiles.h"
#include "SiteServer.h"
#include "StandardOutput.h"
#include "ToolErrors.h"

namespace {

// SIGINT and SIGTERM held back from every thread started after it, and
// taken by Wait alone: the stop is one orderly path.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        // Threads inherit the mask of the thread that creates them, so this must run before any
        // other thread starts.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
    }
    int Wait() const {
        int signal = 0;
        // sigwait returns an error number rather than setting errno; any failure just waits again.
        while (sigwait(&set, &signal) != 0) {
        }
        return signal;
    }

private:
    sigset_t set{};
};

int Serve(const PreviewOptions &o) {
    const SiteFolder site(o.root ? *o.root : InstalledSite());
    // Must come before Start: a worker with SIGINT unblocked would let Ctrl-C kill the process. A
    // signal during start-up stays pending until Wait.
    const StopSignals signals;
    // Keeps a reference to site, so it is declared later and destroyed first.
    SiteServer server(site, o.port);
    server.Start();
    // Prints the bound port, not o.port: a request for port 0 gets any free one.
    std::printf("pdf417-preview: serving %s at http://127.0.0.1:%d/ (Ctrl-C stops)\n", site.Root().c_str(),
                server.Port());
    // Wait blocks next, and a piped stdout would otherwise hold the line back.
    std::fflush(stdout);
    const int signal = signals.Wait();
    server.Stop();
    std::printf("pdf417-preview: stopped (%s)\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
    return 0;
}

// Returns the exit status: 2 for a bad command line, 1 for a failure while serving, otherwise 0.
int Run(int argc, char **argv) {
    PreviewOptions options;
    try {
        options = ParsePreviewCommandLine(argc, argv);
    } catch (const UsageError &e) {
        std::fprintf(stderr, "pdf417-preview: %s\n%s", e.what(), PreviewShortUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(PreviewHelpText(InstalledSite()).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("pdf417-preview %s\n", PDF417_VERSION);
        return 0;
    }
    try {
        return Serve(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdf417-preview: %s\n", e.what());
        if (!options.root)
            std::fprintf(stderr, "pdf417-preview: give the site's folder with --root DIR\n");
        return 1;
    }
}

} // namespace

int main(int argc, char **argv) {
    GuardStandardStreams();
    return FinishStandardOutput("pdf417-preview", Run(argc, argv));
}
