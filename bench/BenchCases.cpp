/*
 * Supplies the benchmark programs with messages, plug-in calls and command-line flags. An Encoder
 * holds one plug-in object, and its Encode is the path that Largest probes and the programs time.
 * StandardCases runs Largest at each of three levels, so its list, names included, depends on the
 * plug-in and on the second encoder given. The flag readers shorten argv in place and so have to
 * run before other code parses it.
 */
#include "BenchCases.h"

#include <cstring>
#include <stdexcept>

#include "support/CpuLevelArgument.h"

namespace bench {

std::unique_ptr<testhost::Records> HostRecords(int level, ImageSize size) {
    auto r = std::make_unique<testhost::Records>();
    testhost::General(testhost::Pixels(size.width), testhost::Pixels(size.height), std::to_string(level))(*r);
    return r;
}

// table refers to the plug-in's own entry table, so the plugin must outlive this object. If
// creation fails the constructor throws and the destructor doesn't run.
Encoder::Encoder(testhost::Plugin &plugin) : table(plugin.Table()) {
    if (table.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host) != PMP_SUCCESS)
        throw std::runtime_error("PMPCreateObject failed");
}

Encoder::~Encoder() { table.PMPDestroyObject(object, host); }

int32_t Encoder::Encode(const testhost::Records &records, const std::string &message, PMPImageBuffer *info,
                        std::vector<unsigned char> *pixels) {
    // msg only borrows the message's bytes, which must stay put until PMPEncode returns.
    const PMPMessageBuffer msg{reinterpret_cast<const unsigned char *>(message.data()),
                               static_cast<uint32_t>(message.size())};
    PMPImageBuffer image{};
    const int32_t status = table.PMPEncode(object, records.Data(), records.Count(), &msg, &image);
    // On failure info and pixels keep what they held, and no image is freed.
    if (status != PMP_SUCCESS)
        return status;
    if (info != nullptr)
        *info = image;
    // The copy has to come before PMPFreeImage, since image.data points at the plug-in's buffer.
    if (pixels != nullptr)
        pixels->assign(image.data, image.data + image.size);
    table.PMPFreeImage(object, &image);
    return status;
}

size_t Largest(Encoder &encoder, int level, std::string (*make)(size_t), const Accepts &also) {
    const auto records = HostRecords(level);
    // The second encoder is asked only once ours has taken the message.
    const auto fits = [&](size_t n) {
        const std::string message = make(n);
        return encoder.Encode(*records, message) == PMP_SUCCESS && (!also || also(message, level));
    };
    // The codeword count grows with the length, so the first failure is the
    // limit; bisect to it, then step back over any ragged edge.
    size_t good = 0;
    // good is 0 or a length that fitted. 4096 itself is never tried, so the result is at most
    // 4095, found in 12 halvings: with a limit of 1000, 2048 and 1024 fail, 512 fits, and so on
    // until good is 1000 and bad 1001.
    size_t bad = 4096;
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        (fits(mid) ? good : bad) = mid;
    }
    while (good > 0 && !fits(good))
        --good;
    return good;
}

std::vector<Case> StandardCases(Encoder &encoder, const Accepts &also) {
    std::vector<Case> cases;
    const auto add = [&cases](const std::string &name, const std::string &message, int level) {
        // Gives names such as hello_ecc2. EncodeBench finds a case's figures by its name, so names
        // must stay unique.
        cases.push_back({name + "_ecc" + std::to_string(level), message, level, {}, false});
    };
    for (const int level : {2, 5, 8}) {
        add("hello", "Hello, PDF417", level);
        add("text100", Text(100), level);
        add("random100", Random(100), level);
        add("text400", Text(400), level);
        // A lambda without captures converts to the plain function pointer that Largest takes.
        const size_t largestText = Largest(
            encoder, level, [](size_t n) { return Text(n); }, also);
        const size_t largestBinary = Largest(
            encoder, level, [](size_t n) { return Random(n); }, also);
        add("text" + std::to_string(largestText), Text(largestText), level);
        add("random" + std::to_string(largestBinary), Random(largestBinary), level);
    }
    const ImageSize large{2400, 1200};
    cases.push_back({"image2400x1200_text400_ecc2", Text(400), 2, large, true});
    cases.push_back({"image2400x1200_random800_ecc2", Random(800), 2, large, true});
    return cases;
}

std::string FlagValue(int &argc, char **argv, const char *prefix) {
    const size_t n = std::strlen(prefix);
    std::string value;
    // Kept arguments slide down over removed ones, starting after the program name: prog
    // --plugin=a x --plugin=b becomes prog x, with argc 2 and the value b.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, n) == 0)
            value = argv[i] + n;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

std::string PluginPath(int &argc, char **argv) {
    const std::string path = FlagValue(argc, argv, "--plugin=");
    // A bare --plugin= counts as absent too.
    return path.empty() ? PDF417_PLUGIN_PATH : path;
}

int32_t CpuLevelFlag(int &argc, char **argv) {
    const std::string name = FlagValue(argc, argv, "--cpu-level=");
    if (name.empty())
        return -1;
    const int level = testlevel::FromName(name.c_str());
    // A misspelt level throws, as returning -1 would quietly run the ordinary build instead.
    if (level == testlevel::kUnknown)
        throw std::invalid_argument("unknown --cpu-level " + name);
    return level;
}

} // namespace bench
