/*
 * Holds the command line as data: groups of flags, each with its help text, its examples and a
 * function that checks a value and stores it in Options. A lookup by long or short name gives a
 * pointer to a flag, and calling that flag's apply writes the matching field or throws UsageError.
 * The helpers at the top do the checks that several flags share. The tables are constant and live
 * until the program ends, so pointers and references to them stay valid. They are filled during
 * static initialisation, so an initialiser of a global in another source file must not rely on
 * them.
 */
#include "OptionTable.h"

#include <cmath>
#include <cstdint>

#include "ImageFiles.h"
#include "Numbers.h"
#include "Options.h"
#include "ToolErrors.h"

namespace {

// A physical size: finite and not negative, as no image or module has less
// than nothing.
double Length(const std::string &value, const std::string &flag) {
    // true refuses "nan" and "inf" here, so the sign tests below see only finite numbers.
    const double v = ParseDouble(value, true, flag);
    // The signbit test catches negative zero, which is not less than 0.0. "-0" reads as -0.0 and
    // passes the first test, but its sign bit is set, so it is refused like "-1". A tiny negative
    // such as "-1e-400", which underflows to negative zero, is refused in the same way.
    if (v < 0.0 || std::signbit(v))
        throw UsageError(flag + " " + value + ": a size cannot be negative");
    // Plain zero gets through: "0" has no sign bit set. What a size of zero leads to is not
    // decided here.
    return v;
}

int32_t Int32(const std::string &value, const std::string &flag) {
    // The bounds given to ParseInteger are exactly those of int32_t, so the cast cannot change the
    // value: 2147483647 passes, and 2147483648 is refused with the range in the message. Negative
    // values are allowed, as a shave below zero adds pixels instead of taking them off.
    return static_cast<int32_t>(ParseInteger(value, INT32_MIN, INT32_MAX, flag));
}

// A flag that names the one file of a run: given again, one of the two
// would be passed over without a word.
void Once(std::optional<std::string> &target, const std::string &value, const std::string &flag, const char *why) {
    // Tests whether the option was set at all, not what it holds, so naming the same file twice is
    // refused too, and so is a second value after an empty one. The target must therefore start
    // out unset; a default stored in it beforehand would make the first use of the flag fail. The
    // why text lands in the middle of the message, between a colon and "; give it once", so it is
    // written as a clause without a capital or a full stop.
    if (target)
        throw UsageError(flag + " is given twice ('" + *target + "' and '" + value + "'): " + why + "; give it once");
    target = value;
}

// Values the plug-in would refuse whatever else is sent, refused here with
// their range; a raw --param record still reaches it as given.
double Resolution(const std::string &value, const std::string &flag) {
    const double v = ParseDouble(value, true, flag);
    // Both limits are themselves allowed. The message takes them from the constants, through
    // FormatDouble so that they appear in their shortest form, but the range and the default in
    // the --resolution help text are typed by hand and must be changed along with the constants.
    if (!(v >= kMinResolution && v <= kMaxResolution))
        throw UsageError(flag + " " + value + ": the resolution is " + FormatDouble(kMinResolution) + " to " +
                         FormatDouble(kMaxResolution) + " pixels per inch");
    return v;
}

int32_t Level(const std::string &value, const std::string &flag) {
    // Parsed over the whole int64_t range on purpose, so that an ordinary wrong level such as 12
    // reaches the test below and gets the message that speaks of error correction. With the level
    // limits passed here, ParseInteger would answer first with its general range message. It still
    // does so for a number too big for 64 bits.
    const int64_t v = ParseInteger(value, INT64_MIN, INT64_MAX, flag);
    if (v < kMinLevel || v > kMaxLevel)
        throw UsageError(flag + " " + value + ": the error-correction level is " + std::to_string(kMinLevel) + " to " +
                         std::to_string(kMaxLevel));
    // Narrowed only after the limits were checked on the 64-bit value. Casting first could wrap a
    // huge number into the valid range: 4294967298 is 2^32 + 2 and would become level 2.
    return static_cast<int32_t>(v);
}

// Rows are filled by position: long name, short name, value name, whether the value is optional,
// text, examples, apply, and last symbolSetting, which is false where left out. A new member in
// the middle of Flag would shift the rest in each row. The lambdas capture nothing, as apply is a
// plain function pointer. A row without apply, like MESSAGE, serves the help and is passed over by
// the lookups. An apply function checks its own value, and Once looks at the field it fills;
// conflicts between different flags are not tested in this table.
const std::vector<FlagGroup> kGroups = {
    {"Message",
     "Raw bytes; nothing is added or stripped unless asked; a message, a -i input and a batch line are read up to "
     "2048 bytes, a little above what the largest symbol holds",
     {
         {"MESSAGE",
          0,
          nullptr,
          false,
          "the message itself; put -- before one that starts with -",
          {"pdf417-encode \"Hello, PDF417\" -o hello.png", "pdf417-encode -o neg.png -- -42"},
          nullptr},
         {"input",
          'i',
          "FILE|-",
          false,
          "read the message from a file, or from standard input; a UTF-8 byte-order mark at its start is dropped, "
          "with a note",
          {"pdf417-encode -i ticket.bin -o ticket.png", "printf 'ABC' | pdf417-encode -i - -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) {
              // The name is kept as given, "-" included; nothing is opened here. Two inputs are
              // refused because keeping just the last would encode one message and silently ignore
              // the other. The result reads: is given twice ('a.bin' and 'b.bin'): a run encodes
              // one message; give it once.
              Once(o.input, v, f, "a run encodes one message");
          }},
         {"strip-newline",
          0,
          nullptr,
          false,
          "drop one trailing newline (\\n or \\r\\n) from -i input",
          {"echo 'ABC' | pdf417-encode -i - --strip-newline -o abc.png"},
          [](Options &o, const std::string &, const std::string &) { o.stripNewline = true; }},
     }},
    {"Output",
     nullptr,
     {
         {"output",
          'o',
          "FILE|-",
          false,
          "the image; the format follows the extension (.png, .pbm, .svg); - writes PBM to standard output",
          {"pdf417-encode \"ABC\" -o abc.svg", "pdf417-encode \"ABC\" -o - > abc.pbm"},
          [](Options &o, const std::string &v, const std::string &f) {
              // "-" counts as a target like a file name, so "-o a.png -o -" is refused as well.
              // The extension is not looked at here, since --format may override it and can come
              // later on the command line.
              Once(o.output, v, f, "a run writes one image");
          }},
         {"format",
          0,
          "png|pbm|svg",
          false,
          "the format, whatever the file name says",
          {"pdf417-encode \"ABC\" --format png -o - > abc.png"},
          [](Options &o, const std::string &v, const std::string &f) {
              // The lookup result is stored before it is tested, so an unknown name leaves the
              // format unset when the exception is thrown. Because the field can be unset, later
              // code can tell a format that was asked for from one to be taken from the file name.
              // A second --format replaces the first, unlike a second -o.
              o.format = FormatFromName(v);
              if (!o.format)
                  throw UsageError(f + ": '" + v + "' is not png, pbm or svg");
          }},
         {"force",
          0,
          nullptr,
          false,
          "replace an existing file even when it is read-only (without it, a read-only file is left as it was and "
          "the run fails)",
          {"pdf417-encode \"ABC\" -o locked.png --force"},
          [](Options &o, const std::string &, const std::string &) { o.force = true; }},
         {"verify",
          0,
          "raw",
          true,
          "read the written symbol back with zxing-cpp and fail unless it gives exactly the message bytes (PNG "
          "and PBM files are read back from disk); with a shave the bars are first spread back by it, as ink "
          "spreads in print; =raw reads the image as drawn. An image that fails does not take the file's place: "
          "the file keeps what it held (or is not made), and the failed image is kept beside it as "
          "FILE.unverified.EXT (FILE.unverified-2.EXT and on when that name is taken) so that it can be looked at. "
          "An empty message is not checked, as readers return no empty symbols",
          {"pdf417-encode \"ABC\" -o abc.png --verify",
           "pdf417-encode \"ABC\" --module-width 0.02 --xshave 1 -o a.png --verify=raw"},
          [](Options &o, const std::string &v, const std::string &f) {
              // The value is optional and belongs to the flag only after "=", so --verify followed
              // by a separate word does not take that word as its value. An empty value therefore
              // has to be accepted here and stands for the ordinary check, in which the shave is
              // spread back first.
              if (!v.empty() && v != "raw")
                  throw UsageError(f + "='" + v + "': the only value is raw (--verify=raw)");
              o.verify = true;
              // Written on each use, not just for raw, so the last use decides: --verify=raw
              // followed by a plain --verify ends with the raw reading off. The test above leaves
              // only "" and "raw", so a value that is not empty must be raw.
              o.verifyRaw = !v.empty();
          }},
         {"verbose",
          'v',
          nullptr,
          false,
          "say what was written: file, pixels, physical size",
          {"pdf417-encode \"ABC\" -o abc.png -v"},
          [](Options &o, const std::string &, const std::string &) { o.verbose = true; }},
     }},
    {"Grading",
     "How the symbol will scan once printed, graded as a verifier grades (ISO/IEC 15415 and 15416); pdf417-grade "
     "grades any image",
     {
         {"grade",
          0,
          nullptr,
          false,
          "grade the symbol as it would print, with the printer below, and fail below grade C; an image that "
          "fails does not take the file's place but is kept beside it, as with --verify",
          {"pdf417-encode \"ABC\" -o abc.png --grade"},
          [](Options &o, const std::string &, const std::string &) { o.grade.grade = true; }},
         {"print-gain",
          0,
          "X[,Y]",
          false,
          "the printer's dot gain along and across the rows, in printer dots, or in module widths as 0.1X; "
          "negative for loss (default 0)",
          {"pdf417-encode \"ABC\" -o abc.png --grade --print-gain 0.1X"},
          [](Options &o, const std::string &v, const std::string &f) { ParsePrintGain(o.grade, v, f); }},
         {"print-blur",
          0,
          "S",
          false,
          "the printer's blur, a Gaussian sigma in dots (default 0)",
          {"pdf417-encode \"ABC\" -o abc.png --grade --print-blur 0.7"},
          [](Options &o, const std::string &v, const std::string &f) { ParsePrintBlur(o.grade, v, f); }},
         {"printer",
          0,
          "PRINTER.json",
          false,
          "a printer profile that pdf417-grade --save-printer measured from scans: its gains, blur, ink and paper, "
          "each unless --print-gain or --print-blur gives it; the image must be drawn at the profile's printer "
          "resolution",
          {"pdf417-encode \"ABC\" -o abc.png --resolution 300 --grade --printer printer.json"},
          [](Options &o, const std::string &v, const std::string &f) { ParsePrinter(o.grade, v, f); }},
         {"margin",
          0,
          nullptr,
          false,
          "grade over extra gain of -0.5 X to +0.5 X on each axis: the ranges that keep grade C and B, and the "
          "shave that centres them for this printer",
          {"pdf417-encode \"ABC\" -o abc.png --print-gain 0.1X --margin"},
          [](Options &o, const std::string &, const std::string &) { o.grade.print.margin = true; }},
         {"print-model",
          0,
          "OUT.png",
          false,
          "write the simulated print as a grey PNG",
          {"pdf417-encode \"ABC\" -o abc.png --print-gain 0.1X --print-model print.png"},
          [](Options &o, const std::string &v, const std::string &f) {
              // PictureFormat runs before the assignment, so a name it throws on is not stored.
              // Its result is not used, which means the call is there for its check. A later
              // --print-model replaces an earlier one, as Once is not used here.
              PictureFormat(Picture::PrintModel, v, f);
              o.grade.printModel = v;
          }},
         {"fit",
          0,
          nullptr,
          false,
          "choose the layout for the field that --width and --height give, on the printer that --printer "
          "(or --print-gain and --print-blur, in dots) describes, at its resolution: every module width of whole "
          "dots, row height of 3 to 5 module widths and error-correction level from the one the practice checks "
          "recommend, as the plug-in draws them there, printed and graded; the one that keeps grade B over the "
          "widest range of gain around the printer's goes to -o, with a ranked table and the records that draw "
          "it. Without a printer, one with no gain and no blur. A best layout below C over the printer's gains "
          "fails the run and is kept beside the file, as with --verify",
          {"pdf417-encode \"Ticket 0042\" --fit --width 2 --height 1 --printer printer.json -o best.png"},
          [](Options &o, const std::string &, const std::string &) { o.fit = true; }},
         {"fit-json",
          0,
          "FILE",
          false,
          "with --fit, write every layout graded, its settings, grades, ranges and records, as JSON",
          {"pdf417-encode \"Ticket 0042\" --fit --width 2 --height 1 --printer printer.json -o best.png "
           "--fit-json fit.json"},
          [](Options &o, const std::string &v, const std::string &f) {
              // The table goes to a file of its own, apart from the image of -o, so this field has
              // its own Once test. Only the name is recorded; whether --fit was given too is not
              // looked at here, as it may come later on the command line.
              Once(o.fitJson, v, f, "a run writes one table");
          }},
     }},
    {"Symbol settings",
     "Sizes in inches, never negative; omitted sizes are the plug-in's choice",
     {
         {"resolution",
          0,
          "PPI",
          false,
          "pixels per inch of the image, 1 to 100000 (default 300)",
          {"pdf417-encode \"ABC\" --resolution 600 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) { o.settings.resolution = Resolution(v, f); },
          true},
         {"module-width",
          0,
          "IN",
          false,
          "width of the narrowest bar (default 0.01333333, 4 pixels at 300 ppi)",
          {"pdf417-encode \"ABC\" --module-width 0.01 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) { o.settings.moduleWidth = Length(v, f); },
          true},
         {"row-height",
          0,
          "IN",
          false,
          "height of one symbol row (default three module widths, the least that verifiers expect: 0.04 with the "
          "default module, 12 pixels at 300 ppi)",
          {"pdf417-encode \"ABC\" --row-height 0.06 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) { o.settings.rowHeight = Length(v, f); },
          true},
         {"ecc",
          0,
          "N",
          false,
          "error-correction level, 0 to 8 (default 2)",
          {"pdf417-encode \"ABC\" --ecc 5 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) { o.settings.ecc = Level(v, f); },
          true},
         {"width",
          0,
          "IN",
          false,
          "image width; the symbol is centred in it. A symbol is at most 30 data columns wide, so a width beyond "
          "that symbol's is white margin",
          {"pdf417-encode \"ABC\" --width 2.5 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) { o.settings.width = Length(v, f); },
          true},
         {"height",
          0,
          "IN",
          false,
          "image height; with --width as well, the rows grow to fill it, up to 90 rows of 20 module widths each",
          {"pdf417-encode \"ABC\" --width 2.5 --height 1 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) { o.settings.height = Length(v, f); },
          true},
         {"xshave",
          0,
          "PX",
          false,
          "pixels taken off each side of every bar (negative: added) to make up for ink spread; from a quarter of "
          "the module width on, the drawn image reads poorly on screen; a shave that takes all of the narrowest "
          "bars (or spaces) is refused",
          {"pdf417-encode \"ABC\" --xshave 1 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) { o.settings.xShave = Int32(v, f); },
          true},
         {"yshave",
          0,
          "PX",
          false,
          "pixels taken off the top and bottom of every bar; a shave that takes whole rows is refused",
          {"pdf417-encode \"ABC\" --yshave 1 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) { o.settings.yShave = Int32(v, f); },
          true},
         {"reader-init",
          0,
          nullptr,
          false,
          "mark the symbol for reader initialisation",
          {"pdf417-encode \"ABC\" --reader-init -o abc.png"},
          [](Options &o, const std::string &, const std::string &) { o.settings.readerInit = true; },
          true},
     }},
    {"Parameter records",
     nullptr,
     {
         {"scheme",
          0,
          "paper|general|codewords",
          false,
          "send the settings under that scheme's names and types (default general); all three draw the same image",
          {"pdf417-encode \"ABC\" --scheme paper -o abc.png"},
          [](Options &o, const std::string &v, const std::string &f) {
              // Kept in a local first because the scheme field is dereferenced into, not stored as
              // an optional: on an unknown name the exception leaves the earlier scheme, or the
              // default, in place. The row is marked as a symbol setting although it stands among
              // the parameter records, since --params-only sends raw records alone and a scheme
              // would have no effect there.
              const std::optional<Scheme> s = SchemeFromName(v);
              if (!s)
                  throw UsageError(f + ": '" + v + "' is not paper, general or codewords");
              o.scheme = *s;
          },
          true},
         {"param",
          0,
          "NAME:TYPE=VALUE",
          false,
          "add a raw record (repeatable); TYPE is short, int, uint, double, bytes or a numeric tag; it replaces "
          "the record of the same name; in bytes, \\\\ is a backslash and \\xHH a byte",
          {"pdf417-encode \"ABC\" --param XShave:uint=1 -o abc.png",
           "pdf417-encode \"ABC\" --param 'errorCorrectionLevel:bytes=4' -o abc.png",
           "pdf417-encode \"ABC\" --param Custom:5=12 -o abc.png"},
          [](Options &o, const std::string &v, const std::string &) { o.rawParams.push_back(ParseParamRecord(v)); }},
         {"params-only",
          0,
          nullptr,
          false,
          "send only the --param records, exactly as given; the symbol settings and --scheme, which it would "
          "drop, are refused beside it",
          {"pdf417-encode \"ABC\" --params-only --param Resolution:double=300 --param Width:double=0 --param "
           "Height:double=0 --param errorCorrectionLevel:bytes=2 --param moduleHeight:double=0.04 -o abc.png"},
          [](Options &o, const std::string &, const std::string &) { o.paramsOnly = true; }},
         {"print-params",
          0,
          nullptr,
          false,
          "show the records that will be sent, one --param value a line; without -o nothing is encoded",
          {"pdf417-encode \"ABC\" --scheme codewords --print-params"},
          [](Options &o, const std::string &, const std::string &) { o.printParams = true; }},
     }},
    {"Batch",
     nullptr,
     {
         {"batch",
          0,
          "FILE|-",
          false,
          "encode every line of FILE (a message per line, line ends not included, empty lines skipped, a UTF-8 "
          "byte-order mark at the start dropped with a note), line by line as they come; failures are reported "
          "with their line number and the others still written; a write failure that every later line would "
          "meet too (a missing or read-only folder, a full disk) stops the batch. Interrupted (SIGINT, SIGTERM or "
          "SIGHUP), it says how many images it placed, each of them complete, and leaves no partial file",
          {"pdf417-encode --batch labels.txt", "yes 'same label' | head -n 500 | pdf417-encode --batch -"},
          [](Options &o, const std::string &v, const std::string &) {
              // No Once here, so a second --batch replaces the first file. The name and the mode
              // are set together, so a run in batch mode has an input name to go with it, "-" for
              // standard input.
              o.batch = v;
              // mode is one field shared with --info, --version and --help, so whichever is
              // applied last decides. With --batch labels.txt and then --help, the mode ends as
              // Help while o.batch still holds labels.txt; code that reads these fields should go
              // by the mode first.
              o.mode = Options::Mode::Batch;
          }},
         {"output-pattern",
          0,
          "PAT",
          false,
          "file names, with one %d, %4d or %04d for the line number (default pdf417-%04d.png); the extension "
          "gives the format",
          {"pdf417-encode --batch labels.txt --output-pattern 'out/label-%04d.svg'"},
          [](Options &o, const std::string &v, const std::string &) { o.outputPattern = v; }},
         {"fail-fast",
          0,
          nullptr,
          false,
          "stop at the first line that fails",
          {"pdf417-encode --batch labels.txt --fail-fast"},
          [](Options &o, const std::string &, const std::string &) { o.failFast = true; }},
         {"jobs",
          'j',
          "N",
          false,
          "encode on N threads (default: one per core); files, messages and exit status are those of -j 1",
          {"pdf417-encode --batch labels.txt -j 1"},
          [](Options &o, const std::string &v, const std::string &f) {
              // The range 1 to 1024 keeps the cast to int exact and refuses 0, so 0 cannot be used
              // to ask for the default of one thread per core; that is had by leaving the flag
              // out.
              o.jobs = static_cast<int>(ParseInteger(v, 1, 1024, f));
          }},
     }},
    {"Plug-in",
     nullptr,
     {
         {"plugin",
          0,
          "PATH",
          false,
          "the plug-in to load (default: the one beside this program, else the installed one, else the build "
          "tree's)",
          {"pdf417-encode \"ABC\" --plugin ./liborvane_pdf417.so -o abc.png"},
          [](Options &o, const std::string &v, const std::string &) { o.plugin = v; }},
         {"info",
          0,
          nullptr,
          false,
          "print the plug-in's five identity strings; takes no message and no -o",
          {"pdf417-encode --info"},
          [](Options &o, const std::string &, const std::string &f) {
              // The mode is stored together with the flag that chose it. --batch and --help set
              // the mode without touching modeFlag, so after --info --help the flag text still
              // comes from --info, and modeFlag has a meaning only while the mode is Info or
              // Version.
              o.mode = Options::Mode::Info;
              o.modeFlag = f;
          }},
         {"version",
          0,
          nullptr,
          false,
          "print this program's version and the plug-in's name, version and interface version; takes no message "
          "and no -o",
          {"pdf417-encode --version"},
          [](Options &o, const std::string &, const std::string &f) {
              // Both fields are written again, so after --info --version the mode and the flag
              // text agree on the later one.
              o.mode = Options::Mode::Version;
              o.modeFlag = f;
          }},
         {"help",
          'h',
          nullptr,
          false,
          "print this text",
          {"pdf417-encode --help"},
          [](Options &o, const std::string &, const std::string &) { o.mode = Options::Mode::Help; }},
     }},
};

// Prose for the help and the man page, again filled by position, so the order of the braces has to
// follow the members of ToolText. Nothing here drives the program: the exit statuses and the
// hidden-name pattern are described, not defined, and must be kept in step with the code by hand.
// The statuses for an interrupted batch are 128 plus the signal number: SIGINT is 2 and gives 130,
// SIGTERM 15 gives 143, SIGHUP 1 gives 129. @PLUGIN@ is left in the text as it stands.
const ToolText kText = {
    "draw PDF417 barcodes through the Orvane PDF417 plug-in",
    {"[options] MESSAGE -o FILE", "[options] -i FILE|- -o FILE", "[options] --batch FILE|- [--output-pattern PAT]",
     "--info | --version | --help"},
    {"pdf417-encode draws PDF417 barcodes (ISO/IEC 15438) through the PDF417 plug-in, as a host application does: "
     "it loads the plug-in, sends it the message and a run of parameter records, and writes the one-bit image it "
     "returns as PNG, PBM or SVG, pixel for pixel.",
     "A refusal says which value is at fault and in which direction. An image that could not be used (a shave "
     "that erases bars or rows, an image that failed --verify) is never reported as success."},
    {"An image replaces its file only once it is completely written: it is written to an unnamed temporary file in "
     "the target's folder and linked in when complete, so that no partial file is left. An existing file is "
     "replaced through a hidden name, .NAME.pdf417-tmp-PID-XXXXXX, renamed over it at once; where the file system "
     "has no unnamed files, the image is written under such a hidden name. Hidden names are removed on any "
     "failure and on SIGINT, SIGTERM and SIGHUP; one that a run killed outright (SIGKILL, a crash) leaves behind "
     "is removed by the next run of pdf417-encode or pdf417-grade that writes into that folder, and only names of "
     "exactly that form are: regular files, not links, of the same user, whose process has ended. On any failure "
     "an existing file is left as it was; a read-only file is not replaced without --force, and on a read-only "
     "file system nothing is. A symlink is followed (the link stays); a device or FIFO is written directly and "
     "never removed.",
     "Without --plugin the plug-in is looked for beside the program, then where the install puts it (@PLUGIN@), "
     "then one folder up, in the build tree."},
    {"0 success;",
     "1 the plug-in refused a message (its status number, name and meaning are printed), a file could not be read "
     "or written, a shave would erase the symbol, or a check failed;",
     "2 a usage error;",
     "130, 143 or 129: a batch interrupted by SIGINT, SIGTERM or SIGHUP (after saying how many images it placed)."},
    {"PDF417_ENCODE_NO_TMPFILE: when set to 1, the named temporary files are used even where unnamed ones work; "
     "for testing."},
    {{"A label at 600 pixels per inch, error-correction level 5, checked by an independent reader:",
      "pdf417-encode \"Ticket 0042\" --resolution 600 --ecc 5 -o ticket.png --verify"},
     {"Bars thinned by one pixel a side for a printer that spreads ink:",
      "pdf417-encode \"ABC\" --xshave 1 -o abc.png --verify"},
     {"A file of labels, one a line, into a folder:",
      "pdf417-encode --batch labels.txt --output-pattern 'out/label-%04d.png'"},
     {"The records a host would send, in the paper scheme:", "pdf417-encode \"ABC\" --scheme paper --print-params"}},
    {"pdf417-grade(1), pdf417-preview(1), zint(1)"},
};

} // namespace

// Gives the rows in the order written above, including MESSAGE, whose apply is null. A caller that
// walks the groups must test apply before calling it; the two lookups below do that already.
const std::vector<FlagGroup> &FlagGroups() { return kGroups; }

// Expects the name without its dashes and compares it whole, so "out" does not find output. Asking
// for "MESSAGE" gives nullptr, as that row has no apply, and so does an unknown name; the caller
// has to test the result before using it. The scan stops at the first match, so a second row with
// the same long name would show in the help but never be applied.
const Flag *FindLongFlag(const std::string &name) {
    for (const FlagGroup &g : kGroups)
        for (const Flag &f : g.flags)
            if (f.apply != nullptr && name == f.longName)
                return &f;
    return nullptr;
}

// Short names are case-sensitive: 'v' finds verbose, 'V' finds nothing. The test against 0 matters
// because 0 marks a flag without a short name; without it, a NUL character as the name would match
// the first such flag with an apply, strip-newline, instead of giving nullptr.
const Flag *FindShortFlag(char name) {
    for (const FlagGroup &g : kGroups)
        for (const Flag &f : g.flags)
            if (f.apply != nullptr && f.shortName != 0 && f.shortName == name)
                return &f;
    return nullptr;
}

// Hands out a reference to the one constant copy, valid for the whole run, so callers need not
// copy the text.
const ToolText &TheToolText() { return kText; }
