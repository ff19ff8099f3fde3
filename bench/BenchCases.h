#pragma once

// The fixed cases of the benchmarks and the messages they encode: the same
// bytes for our encoder and for zint.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/Messages.h"
#include "support/SchemeRecords.h"

namespace bench {

// The tests' messages, so that a benchmark measures what the tests pin down.
using testmessages::Random;
using testmessages::Text;

// Image size in pixels; 0 leaves the dimension to the encoder.
struct ImageSize {
    int32_t width = 0;
    int32_t height = 0;
};

// General-scheme records as a host sends them: 300 pixels per inch, default
// module sizes (4 by 8 pixels), the level as text.
std::unique_ptr<testhost::Records> HostRecords(int level, ImageSize size = {});

// One encoder object, made once; Encode is what the host does per barcode.
class Encoder {
public:
    explicit Encoder(testhost::Plugin &plugin);
    ~Encoder();
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    // PMPEncode then PMPFreeImage; returns the status and, on success, the
    // image's record (its data already freed) and a copy of its bytes.
    int32_t Encode(const testhost::Records &records, const std::string &message, PMPImageBuffer *info = nullptr,
                   std::vector<unsigned char> *pixels = nullptr);

private:
    const ZephrinPMPInterface &table;
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
};

// Whether another encoder (zint) takes a message at a level.
using Accepts = std::function<bool(const std::string &message, int level)>;

// The longest message made by make(n) that still encodes at the level, with
// us and with also (when given).
size_t Largest(Encoder &encoder, int level, std::string (*make)(size_t), const Accepts &also = nullptr);

struct Case {
    std::string name;
    std::string message;
    int level;
    ImageSize size;  // ours only; zint always sizes its own symbol
    bool largeImage; // judged against memset rather than zint
};

// The cases of the comparison, in report order.  The largest messages are the
// largest that both encoders take.
std::vector<Case> StandardCases(Encoder &encoder, const Accepts &also = nullptr);

// The value of a flag given as PREFIXvalue, removed from argv; empty when
// absent.  The last one wins.
std::string FlagValue(int &argc, char **argv, const char *prefix);

// Path of the plug-in: --plugin=PATH if given, else the one built beside the
// benchmarks.
std::string PluginPath(int &argc, char **argv);

// --cpu-level=NAME, taken out of argv: the processor level to run the
// plug-in's test build with the level switch at; -1 without it.
int32_t CpuLevelFlag(int &argc, char **argv);

} // namespace bench
