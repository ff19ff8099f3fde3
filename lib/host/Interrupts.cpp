#include "Interrupts.h"

#include <atomic>
#include <cstring>

#include "InterruptSlots.h"

namespace {

// Enough for every file a batch of 1024 threads keeps in flight.
constexpr size_t kSlots = 8192;
constexpr size_t kNoSlot = kSlots;

std::atomic<char *> g_inFlight[kSlots];
std::atomic<size_t> g_nextSlot{0};
// Once set, a path taken out of its slot may still be read by the handler,
// so it is no longer freed: the process is about to end.
std::atomic<bool> g_cleaning{false};
std::atomic<int> g_signal{0};
bool g_exitAtOnce = true;

static_assert(std::atomic<char *>::is_always_lock_free, "the handler reads the slots");

} // namespace

void SetExitAtOnce(bool exitAtOnce) { g_exitAtOnce = exitAtOnce; }

bool InterruptEndsRun(int sig) {
    int none = 0;
    const bool first = g_signal.compare_exchange_strong(none, sig);
    // A batch winds down by itself, its files removed as usual; a second
    // signal does not wait for that.
    return !(first && !g_exitAtOnce);
}

void RemoveFilesInFlight() {
    g_cleaning.store(true);
    for (std::atomic<char *> &slot : g_inFlight) {
        const char *path = slot.load();
        if (path != nullptr)
            RemoveFileAtOnce(path);
    }
}

int InterruptSignal() { return g_signal.load(); }

InFlightFile::InFlightFile(const std::string &path) : slot(kNoSlot), copy(std::make_unique<char[]>(path.size() + 1)) {
    std::memcpy(copy.get(), path.c_str(), path.size() + 1);
    for (size_t tries = 0; tries < kSlots; ++tries) {
        const size_t at = g_nextSlot.fetch_add(1) % kSlots;
        char *expected = nullptr;
        if (g_inFlight[at].compare_exchange_strong(expected, copy.get())) {
            slot = at;
            return;
        }
    }
}

InFlightFile::~InFlightFile() {
    if (slot != kNoSlot)
        g_inFlight[slot].store(nullptr);
    if (g_cleaning.load())
        (void)copy.release(); // the handler may be reading it
}
