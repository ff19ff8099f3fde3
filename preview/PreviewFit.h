#pragma once

#include <string>
#include <vector>

#include "PreviewGrade.h"

// "Best settings for this printer": pdf417-encode --fit for the page's
// field and printer, in the tool's own words and JSON.
struct PreviewFitField {
    double width = 0, height = 0; // inches
    double resolution = 0;        // the printer's dots per inch
};

struct PreviewFitRequest {
    std::string message;
    PreviewFitField field;
    PreviewPrinter printer;         // the Printer fields, used when there is no profile
    std::string profile;            // a printer profile's text, while the Printer fields are still its own
    std::vector<std::string> flags; // the tool's --xshave, --yshave and --reader-init, sent with every layout
};

struct PreviewFit {
    // The page knows these by number, in this order (web/module.js).
    enum class Kind { Fitted, Usage, NoLayout, Error };
    Kind kind = Kind::Error;
    std::string text; // heading, counts and table as the tool prints them; or why there are none
    std::string json; // as --fit-json writes it
};

// The same layouts, grades and ranking as pdf417-encode MESSAGE --fit with
// the field's --width, --height and --resolution and --printer PROFILE (or
// the Printer fields' --print-gain and --print-blur, ink and paper).
PreviewFit FitPreview(const PreviewFitRequest &request);
