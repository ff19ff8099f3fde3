/*
 * Builds, writes, reads and applies printer profiles. Measurements pass through ScanOf into
 * ProfileOf, which averages them; PrinterProfileJson writes the result, ReadPrinterProfile takes
 * it back, and UsePrinterProfile fills a print request from it. The kFigures table drives
 * averaging, writing and range checks, so these agree on names, order and bounds. Reading goes
 * through Members, which drops each field as it is taken, so that a closing NothingElse can find
 * the unknown ones.
 */
#include "PrinterProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>

#include "Json.h"

namespace grading {

namespace {

// The bounds the tools' own options keep to.
constexpr double kMinResolution = 1, kMaxResolution = 100000;
constexpr double kMaxGainDots = 100, kMaxBlurDots = 20;

std::string Number(double v, const char *format = "%.4f") {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

// Ten significant digits without trailing zeros, so 600 is written as 600 and 1200.5 keeps its
// fraction.
std::string Resolution(double v) { return Number(v, "%.10g"); }

// The five figures a printer is, in one place for the means, each scan and
// the spread.
struct Figure {
    const char *name;
    // Pointers to members let one loop reach the same figure in a scan, in the means and in the
    // spread.
    double PrinterScan::*scan;
    double PrinterProfile::*mean;
    Spread PrinterProfile::*spread;
    // Both bounds are themselves allowed.
    double low, high;
    const char *why;
};

// Row order is the order of these fields in the JSON written and of their checks on reading.
// ScanOf and UsePrinterProfile name their fields directly, so a new figure needs a change there
// too.
const Figure kFigures[] = {
    {"gain_along_dots", &PrinterScan::gainAlongDots, &PrinterProfile::gainAlongDots, &PrinterProfile::gainAlong,
     -kMaxGainDots, kMaxGainDots, "a gain is at most 100 dots either way"},
    {"gain_across_dots", &PrinterScan::gainAcrossDots, &PrinterProfile::gainAcrossDots, &PrinterProfile::gainAcross,
     -kMaxGainDots, kMaxGainDots, "a gain is at most 100 dots either way"},
    {"blur_dots", &PrinterScan::blurDots, &PrinterProfile::blurDots, &PrinterProfile::blur, 0, kMaxBlurDots,
     "a blur is 0 to 20 dots"},
    {"ink", &PrinterScan::ink, &PrinterProfile::ink, &PrinterProfile::inkSpread, 0, 1, "a reflectance is 0 to 1"},
    {"paper", &PrinterScan::paper, &PrinterProfile::paper, &PrinterProfile::paperSpread, 0, 1,
     "a reflectance is 0 to 1"},
};

// A JSON object's members, each looked at once: what is left is unknown.
class Members {
public:
    Members(const JsonValue &value, std::string path) : path(std::move(path)) {
        // The parameter path has been moved from by now, so the member is the one to read.
        if (value.kind != JsonValue::Kind::Object)
            throw ProfileError(this->path.empty() ? "profile" : this->path, "must be a JSON object");
        // A copy, so that taking fields leaves value as it was.
        left = value.members;
    }

    std::string Path(const std::string &name) const { return path.empty() ? name : path + "." + name; }

    // Gives null for a field that is absent and not required. The pointer lasts as long as this
    // object, and a second Take of the same name finds nothing.
    const JsonValue *Take(const std::string &name, bool required) {
        const auto it = left.find(name);
        if (it == left.end()) {
            if (required)
                throw ProfileError(Path(name), "missing");
            return nullptr;
        }
        // push_back on a deque leaves earlier elements in place, so pointers already returned stay
        // good; a vector could move them.
        taken.push_back(it->second);
        left.erase(it);
        return &taken.back();
    }

    double NumberIn(const std::string &name, double low, double high, const std::string &why) {
        const JsonValue *v = Take(name, true);
        if (v->kind != JsonValue::Kind::Number)
            throw ProfileError(Path(name), "must be a number");
        // A negated range, so that a NaN, which fails both comparisons, is refused too.
        if (!(v->number >= low && v->number <= high))
            throw ProfileError(Path(name), Number(v->number, "%g") + " is impossible: " + why);
        return v->number;
    }

    // Belongs after the last Take, or known fields would count as unknown. Where several are left,
    // the first in the map's order is named.
    void NothingElse() const {
        if (left.empty())
            return;
        // A name of no characters is still named, as JSON writes it.
        const std::string &name = left.begin()->first;
        throw ProfileError(Path(name.empty() ? "\"\"" : name), "unknown field");
    }

private:
    std::string path;
    std::map<std::string, JsonValue> left;
    std::deque<JsonValue> taken; // what Take handed out stays where it is
};

// Equal values are refused too. path is empty for the means and ends in a dot for a scan, which
// gives "scans[2].ink".
void CheckInkBelowPaper(double ink, double paper, const std::string &path) {
    if (!(ink < paper))
        throw ProfileError(path + "ink", "ink (" + Number(ink) + ") must be darker than paper (" + Number(paper) + ")");
}

PrinterScan ReadScan(const JsonValue &value, const std::string &path, double printerResolution) {
    Members m(value, path);
    PrinterScan s;
    const JsonValue *file = m.Take("file", true);
    if (file->kind != JsonValue::Kind::String)
        throw ProfileError(m.Path("file"), "must be a string");
    s.file = file->text;
    s.scanResolution = m.NumberIn("scan_resolution", kMinResolution, kMaxResolution, "a resolution is 1 to 100000");
    // printerResolution was read as at least 1, so the division holds: 1200 ppi over 600 dpi is 2
    // pixels a dot.
    if (!ResolvesDots(s.scanResolution / printerResolution))
        throw ProfileError(m.Path("scan_resolution"),
                           "a scan of " + Resolution(s.scanResolution) + " ppi cannot measure dots of " +
                               Resolution(printerResolution) + " dpi (2 pixels a dot at least)");
    s.alongX = m.NumberIn("along_x", -1, 1, "bars cannot gain or lose a whole module and still be measured");
    s.acrossX = m.NumberIn("across_x", -1, 1, "bars cannot gain or lose a whole module and still be measured");
    for (const Figure &f : kFigures)
        s.*f.scan = m.NumberIn(f.name, f.low, f.high, f.why);
    CheckInkBelowPaper(s.ink, s.paper, path + ".");
    m.NothingElse();
    return s;
}

void ReadSpread(const JsonValue &value, PrinterProfile &p) {
    Members m(value, "spread");
    for (const Figure &f : kFigures) {
        const JsonValue *v = m.Take(f.name, true);
        // Paths nest, so a bad bound is reported as "spread.blur_dots.min".
        Members range(*v, m.Path(f.name));
        Spread &s = p.*f.spread;
        s.min = range.NumberIn("min", f.low, f.high, f.why);
        s.max = range.NumberIn("max", f.low, f.high, f.why);
        range.NothingElse();
        if (s.min > s.max)
            throw ProfileError(m.Path(f.name), "min is above max");
    }
    m.NothingElse();
}

// Called before the other fields are read, so that a profile of a later version is refused as such
// and not for a field it has added or dropped.
int ReadVersion(Members &m) {
    const JsonValue *v = m.Take("version", true);
    if (v->kind != JsonValue::Kind::Number || v->number != std::floor(v->number))
        throw ProfileError("version", "must be a whole number");
    if (v->number > kPrinterProfileVersion)
        throw ProfileError("version", Number(v->number, "%g") + " is of a later pdf417-grade: this one reads version " +
                                          std::to_string(kPrinterProfileVersion));
    if (v->number < 1)
        throw ProfileError("version", Number(v->number, "%g") + " is no profile version (they start at 1)");
    // The cast loses nothing: the value is whole and between 1 and kPrinterProfileVersion.
    return static_cast<int>(v->number);
}

} // namespace

PrinterScan ScanOf(const std::string &file, const std::optional<double> &scanResolution, const PrintGrowth &growth) {
    if (!growth.measured)
        throw ProfileError(file, "print growth not measured: " + growth.problem);
    if (!growth.alongDots || !scanResolution)
        throw ProfileError(file, "no figures in printer dots: " + growth.dotsProblem);
    PrinterScan s;
    s.file = file;
    s.scanResolution = *scanResolution;
    s.alongX = growth.alongX;
    s.acrossX = growth.acrossX;
    s.gainAlongDots = *growth.alongDots;
    s.gainAcrossDots = *growth.acrossDots;
    s.blurDots = *growth.blurDots;
    s.ink = growth.ink;
    s.paper = growth.paper;
    return s;
}

// Each scan counts once, whatever its resolution: gains of 0.5, 0.6 and 1.0 give a mean of 0.7 and
// a spread of 0.5 to 1.0.
PrinterProfile ProfileOf(double printerResolution, std::vector<PrinterScan> scans) {
    PrinterProfile p;
    p.printerResolution = printerResolution;
    p.scans = std::move(scans);
    for (const Figure &f : kFigures) {
        double sum = 0;
        // Starts far outside the bounds in kFigures, so the first scan sets both ends. With no
        // scans this is dropped and the mean and spread are zero.
        Spread s{1e300, -1e300};
        for (const PrinterScan &scan : p.scans) {
            const double v = scan.*f.scan;
            sum += v;
            s.min = std::min(s.min, v);
            s.max = std::max(s.max, v);
        }
        p.*f.mean = p.scans.empty() ? 0 : sum / static_cast<double>(p.scans.size());
        p.*f.spread = p.scans.empty() ? Spread{} : s;
    }
    return p;
}

// Figures are written to four decimals, so a gain of 0.12345678 reads back as 0.1235.
std::string PrinterProfileJson(const PrinterProfile &p) {
    std::string j = "{\n  \"version\": " + std::to_string(p.version) + ",\n";
    j += "  \"printer_resolution\": " + Resolution(p.printerResolution) + ",\n";
    for (const Figure &f : kFigures)
        j += std::string("  \"") + f.name + "\": " + Number(p.*f.mean) + ",\n";
    j += "  \"spread\": {\n";
    // Runs by index because JSON allows no comma after the last member.
    for (size_t i = 0; i < std::size(kFigures); ++i) {
        const Spread &s = p.*kFigures[i].spread;
        j += std::string("    \"") + kFigures[i].name + "\": {\"min\": " + Number(s.min) +
             ", \"max\": " + Number(s.max) + "}" + (i + 1 < std::size(kFigures) ? "," : "") + "\n";
    }
    j += "  },\n  \"scans\": [\n";
    for (size_t i = 0; i < p.scans.size(); ++i) {
        const PrinterScan &s = p.scans[i];
        j += "    {\"file\": " + JsonQuoteUtf8(s.file) + ", \"scan_resolution\": " + Resolution(s.scanResolution) +
             ", \"along_x\": " + Number(s.alongX) + ", \"across_x\": " + Number(s.acrossX);
        for (const Figure &f : kFigures)
            j += std::string(", \"") + f.name + "\": " + Number(s.*f.scan);
        j += std::string("}") + (i + 1 < p.scans.size() ? "," : "") + "\n";
    }
    return j + "  ]\n}\n";
}

PrinterProfile ReadPrinterProfile(const std::string &text) {
    JsonValue root;
    try {
        root = ParseJson(text);
    } catch (const JsonError &e) {
        // Rethrown as ProfileError, so a caller has one type to catch for malformed text and for
        // bad fields.
        throw ProfileError("profile", e.what());
    }
    Members m(root, "");
    PrinterProfile p;
    p.version = ReadVersion(m);
    // Needed before the scans, whose own resolutions are judged against it.
    p.printerResolution = m.NumberIn("printer_resolution", kMinResolution, kMaxResolution,
                                     "a resolution is 1 to 100000");
    // The means stand as the file gives them; they are not worked out again from its scans.
    for (const Figure &f : kFigures)
        p.*f.mean = m.NumberIn(f.name, f.low, f.high, f.why);
    CheckInkBelowPaper(p.ink, p.paper, "");
    // Without a spread, each figure gets one of no width, with min and max both at its mean.
    if (const JsonValue *spread = m.Take("spread", false))
        ReadSpread(*spread, p);
    else
        for (const Figure &f : kFigures)
            p.*f.spread = {p.*f.mean, p.*f.mean};
    if (const JsonValue *scans = m.Take("scans", false)) {
        if (scans->kind != JsonValue::Kind::Array)
            throw ProfileError("scans", "must be an array");
        // Tested ahead of the loop, so an oversized array is refused before a scan is read.
        if (scans->items.size() > kMaxProfileScans)
            throw ProfileError("scans", "more than " + std::to_string(kMaxProfileScans) + " scans");
        for (size_t i = 0; i < scans->items.size(); ++i)
            p.scans.push_back(ReadScan(scans->items[i], "scans[" + std::to_string(i) + "]", p.printerResolution));
    }
    m.NothingElse();
    return p;
}

void UsePrinterProfile(const PrinterProfile &profile, const PrintGiven &given, const std::optional<double> &imagePpi,
                       PrintRequest &request) {
    // Allows a difference of 0.1 percent: for a 600 dpi printer, 599.5 ppi passes and 599 does
    // not. The test comes before any assignment, so a refusal leaves request unchanged. An image
    // of unknown resolution is not tested.
    if (imagePpi && std::fabs(*imagePpi - profile.printerResolution) > 1e-3 * profile.printerResolution)
        throw ProfileError("printer_resolution", "the profile is of a " + Resolution(profile.printerResolution) +
                                                     " dpi printer and the image is " + Resolution(*imagePpi) +
                                                     " ppi, and a print is simulated one pixel a dot");
    // One flag covers both axes. The gain along goes to X and the gain across to Y, in dots, so no
    // module is needed to apply them.
    if (!given.gain) {
        request.gainX = GainSpec{profile.gainAlongDots, false};
        request.gainY = GainSpec{profile.gainAcrossDots, false};
    }
    if (!given.blur)
        request.rest.blur = profile.blurDots;
    if (!given.ink)
        request.rest.ink = profile.ink;
    // Noise, voids and seed have no place in a profile and stay as the request has them.
    if (!given.paper)
        request.rest.paper = profile.paper;
}

} // namespace grading
