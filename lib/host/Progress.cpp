/*
 * Redraws one status line in place on a terminal, with a delay before the first draw and a minimum
 * gap between redraws.
 */
#include "Progress.h"

#include <unistd.h>

namespace {

// Short runs finish before the line would be worth drawing.
constexpr auto kFirstDraw = std::chrono::milliseconds(500);
constexpr auto kRedraw = std::chrono::milliseconds(100);

} // namespace

Progress::Progress(std::FILE *out)
    : out(out), terminal(isatty(fileno(out)) != 0), start(std::chrono::steady_clock::now()), last(start) {}

void Progress::Update(size_t done, size_t failed) {
    if (terminal)
        Show(std::to_string(done) + " messages, " + std::to_string(failed) + " failed");
}

void Progress::Show(const std::string &line) {
    if (!terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    // A line that comes too early is dropped, not queued.
    if (now - start < kFirstDraw || (shown && now - last < kRedraw))
        return;
    last = now;
    shown = true;
    std::fprintf(out, "\r\033[K%s", line.c_str());
    std::fflush(out);
}

void Progress::Clear() {
    if (!shown)
        return;
    std::fprintf(out, "\r\033[K");
    std::fflush(out);
    // The redraw gap applies only while a line is shown, so the next Show may draw at once.
    shown = false;
}
