#pragma once

// The host records of the three parameter schemes, built one way for every
// test that goes through the plug-in: a Setup adds records to a run, and
// With, Without and WithExtras change a Setup.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "support/PluginHost.h"

namespace testhost {

using Setup = std::function<void(Records &)>;

// One encode a test sends again and again: its records, its message and the
// status it gives.
struct Request {
    const char *what;
    Setup build;
    std::string message;
    int32_t status;
};

constexpr double kTestResolution = 300.0;

// A length in inches that is the given number of pixels at kTestResolution.
constexpr double Pixels(int32_t pixels) { return pixels / kTestResolution; }

// EGPSchemeGeneral at 300 pixels per inch: sizes in inches, 0 leaves a
// dimension open; module sizes left out take the table's defaults (4 by 8
// pixels).
inline Setup General(double width, double height, const std::string &ecc = "2", std::optional<double> moduleWidth = {},
                     std::optional<double> moduleHeight = {}) {
    return [=](Records &r) {
        r.Double("Resolution", kTestResolution).Double("Width", width).Double("Height", height);
        r.Text("errorCorrectionLevel", ecc);
        if (moduleWidth)
            r.Double("moduleWidth", *moduleWidth);
        if (moduleHeight)
            r.Double("moduleHeight", *moduleHeight);
    };
}

// EGPSchemePaperMetaData: sizes in inches, modules in pixels.
inline Setup PaperMetaData(double width, double height, uint32_t moduleWidth, uint32_t moduleHeight, uint32_t ecc,
                           double resolution = kTestResolution) {
    return [=](Records &r) {
        r.Text("Type", "PaperMetaData").Double("Width", width).Double("Height", height);
        r.Double("Resolution", resolution).UInt("XSymWidth", moduleWidth).UInt("XSymHeight", moduleHeight);
        r.UInt("ECC", ecc);
    };
}

// EGPSchemeCodeWordCount: everything in pixels, the resolution left to the
// table's default.
inline Setup CodeWordCount(int32_t width, int32_t height, uint16_t moduleWidth, uint16_t moduleHeight, uint16_t ecc) {
    return [=](Records &r) {
        r.Short("nCodeWordCol", 0).Short("nCodeWordRow", 0).Int("Width", width).Int("Height", height);
        r.Short("XSymWidth", moduleWidth).Short("XSymHeight", moduleHeight).Short("ECC", ecc);
    };
}

inline Setup With(const Setup &base, const Setup &more) {
    return [=](Records &r) {
        base(r);
        more(r);
    };
}

// The base's records without those of the given name.
inline Setup Without(const Setup &base, const std::string &name) {
    return [=](Records &r) {
        base(r);
        auto &all = r.All();
        all.erase(std::remove_if(all.begin(), all.end(), [&](const PMPGenParam &p) { return name == p.name; }),
                  all.end());
    };
}

// The settings that every scheme reads by name, as PMP_TYPE_UINT records.
inline Setup WithExtras(const Setup &base, int32_t xShave, int32_t yShave, uint32_t readerInit) {
    return With(base, [=](Records &r) {
        r.UInt("XShave", static_cast<uint32_t>(xShave)).UInt("YShave", static_cast<uint32_t>(yShave));
        r.UInt("ReaderInitialization", readerInit);
    });
}

// One encoder made, used once on the setup's records and destroyed.
inline Encoded EncodeWith(const Setup &setup, const std::string &message, Plugin &plugin = SharedPlugin()) {
    Records r;
    setup(r);
    return Encode(r, message, plugin);
}

} // namespace testhost
