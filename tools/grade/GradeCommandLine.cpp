/*
 * Turns pdf417-grade's command line into a GradeToolOptions and produces the tool's usage, help
 * and man page. One table of flag groups serves both sides: the parser calls each flag's setter as
 * it meets the flag, and the pages are built from the same entries. Setters check their own value
 * and throw UsageError, while rules that join several options wait until the whole line is read.
 * Some setters also mark what was given, so that a printer profile can fill in only the rest.
 */
#include "GradeCommandLine.h"

#include <cstdint>

#include "ImageFiles.h"
#include "Numbers.h"
#include "PrinterProfileFile.h"
#include "SchemeRecords.h"
#include "ToolFlags.h"

namespace {

double Ranged(const std::string &flag, const std::string &text, double low, double high) {
    // Both ends are allowed. The test is written as "not inside" so that a NaN, which fails every
    // comparison, is refused too.
    const double v = ParseDouble(text, true, flag);
    if (!(v >= low && v <= high))
        throw UsageError(flag + " must be " + FormatDouble(low) + " to " + FormatDouble(high));
    return v;
}

// The grade is the letter's place in the string: F is 0, D 1, C 2, B 3 and A 4, so a higher number
// is a better grade.
int GradeOfLetter(const std::string &letter) {
    static const char kLetters[] = "FDCBA";
    if (letter.size() == 1)
        for (int g = 0; g < 5; ++g)
            if (letter[0] == kLetters[g] || letter[0] == kLetters[g] + ('a' - 'A'))
                return g;
    throw UsageError("--min-grade: '" + letter + "' is not A, B, C, D or F");
}

// The setting is passed as a pointer to member, so one function stores blur, ink, paper, noise and
// voids. The lower limit is 0 for all of them; only the upper one is the caller's.
void SetPrint(GradeToolOptions &o, double grading::PrintSettings::*setting, const std::string &flag,
              const std::string &v, double high) {
    o.print.*setting = Ranged(flag, v, 0, high);
    // Set whatever the value is: --print-noise 0 repeats the default, yet still asks for the
    // simulated print in place of the image as given.
    o.printGiven = true;
    // Each mark is kept once set, so a later flag cannot clear an earlier one. Noise and voids
    // have no mark here, as a printer profile supplies only gains, blur, ink and paper.
    o.given.blur = o.given.blur || setting == &grading::PrintSettings::blur;
    o.given.ink = o.given.ink || setting == &grading::PrintSettings::ink;
    o.given.paper = o.given.paper || setting == &grading::PrintSettings::paper;
}

using Flag = ToolFlag<GradeToolOptions>;

// Each entry holds a name, a short letter or 0, the value's name, the help text, examples and the
// setter. A null value name means that the flag takes no value, as with --json, and the setter
// then ignores its text. IMAGE has a null setter because plain arguments go to the function given
// to ParseToolFlags. The defaults and limits in the help strings are prose, so a change to a
// setter's limits must be made there too.
const std::vector<ToolFlagGroup<GradeToolOptions>> kGroups = {
    {"Grading",
     nullptr,
     {
         {"IMAGE",
          0,
          nullptr,
          false,
          "PNG (1 to 16 bits a sample; grey, palette or colour; with or without alpha), PBM or PGM; the symbol "
          "may lie anywhere, turned by a multiple of 90 degrees, skewed up to 10 degrees, dark on light or light "
          "on dark",
          {"pdf417-grade label.png"},
          nullptr},
         {"resolution",
          0,
          "DPI",
          false,
          "the image's resolution, 1 to 100000, for sizes in mm and mils (default: the PNG's own, if it says one in "
          "that range)",
          {"pdf417-grade label.png --resolution 300"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // The flag's own name is passed on, so the error names the option that was typed.
              o.resolution = Ranged(f, v, kMinResolution, kMaxResolution);
          }},
         {"aperture",
          0,
          "F",
          false,
          "the aperture's diameter as a fraction of X (default 0.8)",
          {"pdf417-grade label.png --aperture 0.5"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              o.aperture = ParseDouble(v, true, f);
              // Ranged does not fit here because 0 itself is refused: 0.8 and 2 pass, 0 and 2.1 do
              // not, nor does a NaN.
              if (!(o.aperture > 0 && o.aperture <= 2))
                  throw UsageError("--aperture must be above 0 and at most 2 (a fraction of X)");
          }},
         {"min-grade",
          0,
          "A|B|C|D|F",
          false,
          "the lowest overall grade that passes (default C); a symbol that is not found or does not decode never "
          "passes",
          {"pdf417-grade label.png --min-grade B"},
          [](GradeToolOptions &o, const std::string &v, const std::string &) { o.minGrade = GradeOfLetter(v); }},
         {"json",
          0,
          nullptr,
          false,
          "the report as JSON instead of a table",
          {"pdf417-grade label.png --json"},
          [](GradeToolOptions &o, const std::string &, const std::string &) { o.json = true; }},
         {"map",
          0,
          "OUT.png|OUT.svg",
          false,
          "the graded image with each codeword tinted by its grade",
          {"pdf417-grade label.png --map label-map.png", "pdf417-grade label.png --map label-map.svg"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // The format is taken from the name's ending during parsing, so a name that cannot
              // be written is refused before an image is read. The path is stored only once that
              // has passed.
              o.mapFormat = PictureFormat(Picture::GradeMap, v, f);
              o.map = v;
          }},
     }},
    {"The print",
     "any of these, and the graded image is the simulated print of the image, taken as the one-bit master, one "
     "pixel a printer dot; without them it is the image as given",
     {
         {"print-gain",
          0,
          "X[,Y]",
          false,
          "dot gain along and across the rows, in dots, or in X with an X after the number (0.1X); negative for "
          "loss; one value for both",
          {"pdf417-grade label.png --print-gain 0.15X,0.1X"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // The gain parser reports bad text as invalid_argument and does not know the flag;
              // it is rethrown as a usage error with the flag in front, so that it is reported
              // like other bad values.
              try {
                  o.gain = grading::ParseGains(v);
                  // Reached only when the text has parsed. The gain has this mark of its own and
                  // does not set printGiven, so code asking whether a print is simulated has to
                  // look at both.
                  o.given.gain = true;
              } catch (const std::invalid_argument &e) {
                  throw UsageError(f + ": " + e.what());
              }
          }},
         {"print-blur",
          0,
          "S",
          false,
          "Gaussian blur, sigma in dots",
          {"pdf417-grade label.png --print-blur 0.7"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // Sigma is in dots, not a share, hence a limit of 20 where the other settings stop
              // at 1.
              SetPrint(o, &grading::PrintSettings::blur, f, v, 20);
          }},
         {"print-ink",
          0,
          "R",
          false,
          "reflectance of ink, 0 to 1 (0.05)",
          {"pdf417-grade label.png --print-ink 0.1"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              SetPrint(o, &grading::PrintSettings::ink, f, v, 1);
          }},
         {"print-paper",
          0,
          "R",
          false,
          "reflectance of paper, 0 to 1 (0.85)",
          {"pdf417-grade label.png --print-paper 0.7"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              SetPrint(o, &grading::PrintSettings::paper, f, v, 1);
          }},
         {"print-noise",
          0,
          "S",
          false,
          "seeded reflectance noise, sigma (default 0)",
          {"pdf417-grade label.png --print-noise 0.05"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // Noise is a sigma on the reflectance scale of 0 to 1, so 1 is already its whole
              // range.
              SetPrint(o, &grading::PrintSettings::noise, f, v, 1);
          }},
         {"print-voids",
          0,
          "F",
          false,
          "share of inked dots left bare, seeded (default 0)",
          {"pdf417-grade label.png --print-voids 0.02"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // The value is a fraction, not a percentage: 0.02 leaves two inked dots in a hundred
              // bare, and 2 is refused.
              SetPrint(o, &grading::PrintSettings::voids, f, v, 1);
          }},
         {"print-seed",
          0,
          "N",
          false,
          "the seed of noise and voids (default 1)",
          {"pdf417-grade label.png --print-noise 0.05 --print-seed 7"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // The parser is held to 0 to UINT32_MAX, so the cast to 32 bits cannot lose
              // anything.
              o.print.seed = static_cast<uint32_t>(ParseInteger(v, 0, UINT32_MAX, f));
              // A seed alone also asks for the simulated print, even with noise and voids left at
              // 0.
              o.printGiven = true;
          }},
         {"printer",
          0,
          "PRINTER.json",
          false,
          "a printer profile (--save-printer): its gains, blur, ink and paper, each unless given by the options "
          "above; the image must be at the profile's printer resolution",
          {"pdf417-grade label.png --printer printer.json"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // The profile is read at once but kept apart from the print settings. Nothing is
              // merged here, so --print-blur counts the same before or after --printer.
              o.printer = ReadPrinterProfileFile(v, f);
          }},
     }},
    {"What the print does",
     "whatever is graded, never changing which image is",
     {
         {"print-model",
          0,
          "OUT.png",
          false,
          "write the simulated print (grey PNG)",
          {"pdf417-grade label.png --print-gain 0.1X --print-model print.png"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // Called only for its refusal of an unsuitable name; the format it returns is not
              // needed, since this picture is always a grey PNG.
              PictureFormat(Picture::PrintModel, v, f);
              o.printModel = v;
          }},
         {"margin",
          0,
          nullptr,
          false,
          "the ranges of extra gain, from -0.5 X to +0.5 X on each axis, that keep C and B, and the shave that "
          "would centre them, from prints at 0.05 X steps graded from no extra gain outwards until the steps left "
          "cannot change them (on the cores the process may use; the steps graded in the table)",
          {"pdf417-grade label.png --print-gain 0.15X --margin"},
          [](GradeToolOptions &o, const std::string &, const std::string &) { o.margin = true; }},
         {"margin-table",
          0,
          nullptr,
          false,
          "the same, with every step graded and in the table",
          {"pdf417-grade label.png --margin-table"},
          [](GradeToolOptions &o, const std::string &, const std::string &) {
              // The table is a fuller form of the margin, so it switches the margin on as well and
              // works without --margin.
              o.margin = true;
              o.marginTable = true;
          }},
         {"margin-plot",
          0,
          "OUT.svg",
          false,
          "the margin as a plot of grade against gain",
          {"pdf417-grade label.png --print-gain 0.15X --margin-plot margin.svg"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // Only the path is stored and margin is left as it was, so a set path must by itself
              // be taken as a request for the margin.
              PictureFormat(Picture::MarginPlot, v, f);
              o.marginPlot = v;
          }},
     }},
    {"The printer measured",
     "a decoded symbol's report ends with its print growth: the bars' gain along and across the rows, the edge "
     "blur, ink and paper",
     {
         {"printer-resolution",
          0,
          "DPI",
          false,
          "the printer's resolution, for the growth in printer dots, which needs a scan of at least 2 pixels a dot "
          "(default: the scan's, one pixel a dot)",
          {"pdf417-grade scan.png --resolution 600 --printer-resolution 300"},
          [](GradeToolOptions &o, const std::string &v, const std::string &f) {
              // Held to the same limits as --resolution but stored separately: a 600 DPI scan of a
              // 300 DPI print has 2 pixels a dot, the least that the growth in printer dots needs.
              o.printerResolution = Ranged(f, v, kMinResolution, kMaxResolution);
          }},
         {"save-printer",
          0,
          "PRINTER.json",
          false,
          "write a printer profile of what the scans measure, the mean and the spread of several (docs/grading.md)",
          {"pdf417-grade scan.png --resolution 600 --printer-resolution 300 --save-printer printer.json"},
          [](GradeToolOptions &o, const std::string &v, const std::string &) { o.savePrinter = v; }},
     }},
    {"Program",
     nullptr,
     {
         {"help",
          'h',
          nullptr,
          false,
          "print this text",
          {"pdf417-grade --help"},
          [](GradeToolOptions &o, const std::string &, const std::string &) { o.help = true; }},
         {"version",
          0,
          nullptr,
          false,
          "print the program's version",
          {"pdf417-grade --version"},
          [](GradeToolOptions &o, const std::string &, const std::string &) { o.version = true; }},
     }},
};

// The prose around the option list: synopsis, description, files, exit status, environment and
// examples. Nothing ties it to the code, so a flag renamed in kGroups or a changed exit status
// must be altered here by hand, or the help and the man page will disagree with the tool.
const ToolText kText = {
    "grade the PDF417 symbol in an image as a barcode verifier would",
    {"IMAGE [options]", "SCAN... --save-printer PRINTER.json [options]", "--help | --version"},
    {"pdf417-grade grades the PDF417 symbol (ISO/IEC 15438) in an image as a barcode verifier would: the "
     "multi-row symbol grade of ISO/IEC 15415 from scan profiles as in ISO/IEC 15416, with a reader of its own. "
     "The symbol may lie anywhere in the image, from any encoder, turned by a multiple of 90 degrees, skewed up to "
     "10 degrees, dark on light or light on dark; an image of more than one symbol is refused, with where they are.",
     "The graded image is a simulated print of the image when any of the print's settings is given (--print-gain, "
     "--print-blur, --print-ink, --print-paper, --print-noise, --print-voids, --print-seed), and the image as given "
     "otherwise; --map, --print-model, --margin and --margin-plot never change which. The report's first line says "
     "what was graded. It goes to standard output; on a terminal, the margin's progress goes to standard error.",
     "A file is written in the format its name ends in, and is refused before grading when that is not one it can "
     "be written in. Bad input (a file that is no PNG, PBM or PGM, a damaged one, an image over 60000 pixels a side, "
     "40 megapixels or 256 MiB, no symbol or a symbol cut off at the border) gets a message, never a crash.",
     "Several images (with --save-printer) are each reported, under their names, or as a JSON array with --json."},
    {"A file replaces an existing one only once it is complete, through a hidden name (.NAME.pdf417-tmp-PID-XXXXXX) "
     "renamed over it; one that a killed run leaves behind is removed by the next run of pdf417-grade or "
     "pdf417-encode that writes into that folder (only such names, regular files of the same user whose process has "
     "ended)."},
    {"0 when the symbol decodes and its grade is at least --min-grade;",
     "1 when it is below, the symbol is not found or does not decode, the image cannot be read, a file or the "
     "report cannot be written, or a scan for --save-printer cannot be measured;",
     "2 on a usage error, a printer profile refused included."},
    {"PDF417_ENCODE_NO_TMPFILE: when set to 1, files are written under the hidden names even where the file system "
     "has unnamed temporary files; for testing."},
    {{"The report of a label scanned at 300 dots per inch:", "pdf417-grade label.png --resolution 300"},
     {"Pass only grades A and B, with the report as JSON:", "pdf417-grade label.png --min-grade B --json"},
     {"How the label will scan from a printer that spreads ink by 0.15 X, with a plot of the margin:",
      "pdf417-grade label.png --print-gain 0.15X --print-blur 0.7 --margin --margin-plot margin.svg"},
     {"Each codeword tinted by its grade:", "pdf417-grade label.png --map label-map.png"}},
    {"pdf417-encode(1), pdf417-preview(1)"},
};

// Both the help and the man page start from this page, so they list the same options. It keeps a
// pointer to kText, which is valid after the return because that text lives as long as the
// program. The two empty lists at the end are where pdf417-encode's page puts its placeholder
// texts; this tool has none.
ToolPage GradePage() {
    return {"pdf417-grade",
            "grade the PDF417 symbol in an image as a barcode verifier would\n(ISO/IEC 15415 multi-row, with "
            "ISO/IEC 15416 scan profiles).",
            &kText,
            GroupTexts(kGroups),
            {},
            {}};
}

// Several images are for a profile of one printer, whose files are one each.
void CheckImages(const GradeToolOptions &o) {
    // One image may be used with every option, and none at all is left for the caller to judge.
    if (o.images.size() < 2)
        return;
    if (!o.savePrinter)
        throw UsageError("one image at a time, or several scans with --save-printer");
    // Each path is turned into a bool that says whether the flag was given. The first entry spells
    // out std::pair so that the list's type can be deduced; the other two then follow it. When
    // several of these flags are given, the error names the first in this order, not in the order
    // typed.
    for (const auto &[given, flag] : {std::pair{bool(o.map), "--map"},
                                      {bool(o.printModel), "--print-model"},
                                      {bool(o.marginPlot), "--margin-plot"}})
        if (given)
            throw UsageError(std::string(flag) + " writes one file: give one image");
}

} // namespace

// Returns options that have passed every check here, or throws UsageError; there is no partly
// filled result for the caller to handle.
GradeToolOptions ParseGradeCommandLine(int argc, const char *const *argv) {
    GradeToolOptions o;
    // Arguments that belong to no flag are collected as images in the order given, wherever they
    // stand among the flags.
    ParseToolFlags(argc, argv, kGroups, o,
                   [](GradeToolOptions &options, const std::string &arg) { options.images.push_back(arg); });
    // Help and version do without an image, so they are exempt. This can be judged only after the
    // whole line is read, as --help may come last.
    if (o.images.empty() && !o.help && !o.version)
        throw UsageError("no image given");
    // Also left until the end, because --save-printer may follow the images that it allows.
    CheckImages(o);
    return o;
}

// Written out by hand, unlike the full help, so a new or renamed flag in kGroups does not appear
// here by itself.
const char *GradeShortUsage() {
    return "usage: pdf417-grade IMAGE [--resolution DPI] [--aperture F] [--min-grade A|B|C|D|F] [--json] "
           "[--map OUT.png|OUT.svg]\n"
           "         [--printer-resolution DPI] [--printer PRINTER.json]\n"
           "       pdf417-grade SCAN... --save-printer PRINTER.json [--resolution DPI] --printer-resolution DPI\n"
           "         [--print-gain X[,Y]] [--print-blur S] [--print-ink R] [--print-paper R] "
           "[--print-noise S] [--print-voids F] [--print-seed N]\n"
           "         [--print-model OUT.png] [--margin] [--margin-table] [--margin-plot OUT.svg]\n"
           "       pdf417-grade --help | --version\n";
}

// The page is built afresh for each call and rendered by the HelpText overload that takes a
// ToolPage.
std::string GradeHelpText() { return HelpText(GradePage()); }

// Version and date come from the caller and go only into the man page; the options and prose are
// those of the help text.
std::string GradeManPage(const std::string &version, const std::string &date) {
    return ManPage(GradePage(), version, date);
}
