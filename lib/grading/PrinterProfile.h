#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PrintGrowth.h"
#include "PrintedGrade.h"

namespace grading {

// A printer as measured from scans of what it printed: the print model's
// settings in its own dots, saved as JSON (docs/printer-profile.schema.json)
// and given back wherever a print is simulated.
constexpr int kPrinterProfileVersion = 1;
constexpr size_t kMaxProfileScans = 256;

// One scan's measurement.
struct PrinterScan {
    std::string file; // as given
    double scanResolution = 0;
    double alongX = 0, acrossX = 0;
    double gainAlongDots = 0, gainAcrossDots = 0, blurDots = 0, ink = 0, paper = 0;
};

struct Spread {
    double min = 0, max = 0;
};

struct PrinterProfile {
    int version = kPrinterProfileVersion;
    double printerResolution = 0; // dots per inch
    // Means over the scans.
    double gainAlongDots = 0, gainAcrossDots = 0, blurDots = 0, ink = 0, paper = 0;
    Spread gainAlong, gainAcross, blur, inkSpread, paperSpread;
    std::vector<PrinterScan> scans;
};

// A profile refused: field names what is at fault ("blur_dots",
// "scans[2].ink"), and what() says it with the reason.
class ProfileError : public std::runtime_error {
public:
    ProfileError(const std::string &field, const std::string &why)
        : std::runtime_error(field + ": " + why), field(field) {}
    std::string field;
};

// A scan's measurement for a profile; throws ProfileError where it has no
// figures in printer dots.
PrinterScan ScanOf(const std::string &file, const std::optional<double> &scanResolution, const PrintGrowth &growth);

// The mean and spread of the scans, all of one printer.
PrinterProfile ProfileOf(double printerResolution, std::vector<PrinterScan> scans);

std::string PrinterProfileJson(const PrinterProfile &profile);

// The profile a file's text holds; throws ProfileError for one that is not
// JSON, is of a later version, lacks a field or has one it does not know, or
// says what no printer can do.
PrinterProfile ReadPrinterProfile(const std::string &text);

// Which print settings the command line gave itself, over the profile's.
struct PrintGiven {
    bool gain = false, blur = false, ink = false, paper = false;
};

// The request with the profile's gains, blur, ink and paper wherever the
// command line did not give them.  A print is simulated one image pixel a
// printer dot, so an image of known resolution must be at the printer's:
// ProfileError otherwise.
void UsePrinterProfile(const PrinterProfile &profile, const PrintGiven &given, const std::optional<double> &imagePpi,
                       PrintRequest &request);

} // namespace grading
