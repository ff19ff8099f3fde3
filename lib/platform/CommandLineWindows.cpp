#include "CommandLine.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>

#include "WindowsText.h"

namespace {

struct LocalFreer {
    void operator()(wchar_t **p) const { LocalFree(p); }
};

} // namespace

CommandLine::CommandLine(int argc, char **argv) {
    int count = 0;
    const std::unique_ptr<wchar_t *, LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (wide && count == argc) {
        for (int i = 0; i < count; ++i)
            texts.push_back(Utf8Text(wide.get()[i]));
    } else {
        // The system could not split it as the C runtime did: keep the runtime's.
        texts.assign(argv, argv + argc);
    }
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
}
