/*
 * Turns the command line into one Options value, or throws UsageError at the first thing that
 * makes no sense. The parser walks the arguments once from left to right, finds each flag in the
 * option table and lets the table's apply function write into Options. The mode is settled after
 * the walk, and the combination is then checked as a whole, so the order of the flags does not
 * matter to those checks. Parser and checks share symbolFlags, the flag names as typed, which show
 * that a setting was given and not just what its value is.
 */
#include "Options.h"

#include <algorithm>
#include <filesystem>

#include "OptionTable.h"
#include "ToolErrors.h"

namespace {

// A name that can only be a folder: one that ends in a slash, or an existing
// folder (through a link too); "-" is standard output.
bool NamesFolder(const std::string &path) {
    std::error_code ignored;
    // "-" is tested first, so a folder of that name has to be given as "./-". The empty test must
    // come before back(), which has no meaning on an empty string. "out/" counts even if there is
    // no such folder yet.
    return path != "-" && !path.empty() && (path.back() == '/' || std::filesystem::is_directory(path, ignored));
}

// Matches the name as the parser stored it, without a value: "--ecc=5" is found as "--ecc".
bool Given(const Options &o, const char *flag) {
    return std::find(o.symbolFlags.begin(), o.symbolFlags.end(), flag) != o.symbolFlags.end();
}

// --fit chooses the layout's settings and sends records of its own, for one
// message, on a printer in dots: what it would have to drop or cannot judge
// is refused.
void CheckFit(const Options &o) {
    if (!o.fit) {
        if (o.fitJson)
            throw UsageError("--fit-json belongs to --fit");
        return;
    }
    if (o.mode == Options::Mode::Batch)
        throw UsageError("--fit chooses the layout of one message: give it as an argument or with -i, not --batch");
    // The message names the first of these in the order of this list, not of the command line.
    for (const char *chosen : {"--module-width", "--row-height", "--ecc", "--scheme"})
        if (Given(o, chosen))
            throw UsageError(std::string("--fit chooses the module width, row height and error-correction level and "
                                         "sends them in the general scheme: give no ") +
                             chosen);
    if (o.paramsOnly || !o.rawParams.empty() || o.printParams)
        throw UsageError(std::string("--fit sends records of its own and prints those it chose: give no ") +
                         (o.paramsOnly    ? "--params-only"
                          : o.printParams ? "--print-params"
                                          : "--param"));
    if (o.grade.Any())
        throw UsageError(std::string("--fit grades every layout itself: give no ") +
                         (o.grade.grade          ? "--grade"
                          : o.grade.print.margin ? "--margin"
                                                 : "--print-model") +
                         ", and grade the image it writes with pdf417-grade");
    // The first two tests keep the dereferences valid: an absent width or height stops here before
    // its value is read. Zero is refused like a missing one.
    if (!o.settings.width || !o.settings.height || *o.settings.width <= 0 || *o.settings.height <= 0)
        throw UsageError("--fit needs the field: give its --width and --height in inches");
    // Asks whether the flag was typed and ignores the value in settings.
    if (!Given(o, "--resolution") && !o.grade.printer)
        throw UsageError("--fit needs the printer's resolution: give --resolution DPI or --printer PRINTER.json");
    if (o.grade.given.gain && (o.grade.print.gainX.inX || o.grade.print.gainY.inX))
        throw UsageError("--fit compares modules of different widths, so the printer's gain must be in dots: give "
                         "--print-gain without X");
}

// The combinations that make no sense, caught before anything is loaded.
void CheckCombination(const Options &o) {
    if (o.mode == Options::Mode::Help)
        return;
    if (o.mode == Options::Mode::Info || o.mode == Options::Mode::Version) {
        // Nothing would be encoded or written: say so rather than succeed.
        if (o.message || o.input)
            throw UsageError(o.modeFlag + " takes no message: it encodes nothing");
        // Asks for o.batch because the mode can no longer tell: ParseCommandLine has put Info or
        // Version over Batch by now.
        if (o.output || o.batch)
            throw UsageError(o.modeFlag + " writes no image: give no " + (o.output ? "-o" : "--batch"));
        return;
    }
    // Comes before the batch branch, which returns early; below it, --fit with --batch would pass.
    CheckFit(o);
    if (o.paramsOnly && !o.symbolFlags.empty())
        throw UsageError("--params-only sends only the --param records, so " + o.symbolFlags.front() +
                         " would be dropped: give it as a --param record instead (see --print-params for its name "
                         "and type), or leave out --params-only");
    if (o.mode == Options::Mode::Batch) {
        if (o.message || o.input)
            throw UsageError("--batch reads its messages from the batch file: give no MESSAGE and no -i");
        if (o.output)
            throw UsageError("--batch names its files by --output-pattern, not -o");
        return;
    }
    if (o.outputPattern || o.failFast || o.jobs)
        throw UsageError(std::string(o.outputPattern ? "--output-pattern"
                                     : o.failFast    ? "--fail-fast"
                                                     : "-j") +
                         " belongs to --batch");
    if (o.message && o.input)
        throw UsageError("give the message either on the command line or with -i, not both");
    // From here on exactly one of message and input is set. The optional is tested, not its text,
    // so an empty argument "" is a message.
    if (!o.message && !o.input)
        throw UsageError("no message: give it as an argument, or with -i FILE (-i - for standard input)");
    if (!o.output && !o.printParams)
        throw UsageError("no output: give -o FILE (.png, .pbm or .svg), or -o - for PBM on standard output");
    // Comes before the format test, which would complain of a missing ending for "labels/". For an
    // existing folder given as "labels", the message suggests "labels/label.png".
    if (o.output && NamesFolder(*o.output))
        throw UsageError("-o " + *o.output + " is a folder: give the image's file name, such as " +
                         (o.output->back() == '/' ? *o.output : *o.output + "/") + "label.png");
    if (o.output && !o.format && *o.output != "-" && !FormatFromPath(*o.output))
        throw UsageError("cannot tell the image format from '" + *o.output +
                         "': end it in .png, .pbm or .svg, or give --format");
}

} // namespace

// A value can be attached or follow as the next argument: "--width=2", "--width 2", "-j4" and "-j
// 4" are all split here. Short flags are not bundled: what follows the letter is its value.
Options ParseCommandLine(int argc, const char *const *argv) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The length test makes a lone "-" and an empty argument messages, and keeps arg[1] valid
        // below. The "-" of "-i -" does not get here, as it is consumed as a value.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (o.message)
                throw UsageError("more than one message: quote a message that holds spaces");
            o.message = arg;
            continue;
        }
        // Tested after optionsEnded, so a second "--" is taken as the message itself.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const Flag *flag = nullptr;
        std::string name;
        std::optional<std::string> value;
        if (arg[1] == '-') {
            // The first "=" splits, so a value may hold more of them: "--x=a=b" gives "a=b".
            // Without one, eq is npos and substr takes the whole argument.
            const size_t eq = arg.find('=');
            name = arg.substr(0, eq);
            flag = FindLongFlag(name.substr(2));
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
        } else {
            name = arg.substr(0, 2);
            flag = FindShortFlag(arg[1]);
            if (arg.size() > 2)
                value = arg.substr(2);
        }
        if (flag == nullptr)
            throw UsageError("unknown option " + name);
        // The next argument is taken whatever it looks like, so "-o --force" names a file
        // "--force". An attached empty value, as in "--x=", counts as given and takes nothing
        // more.
        if (flag->TakesValue() && !value) {
            if (i + 1 >= argc)
                throw UsageError(name + " needs a value");
            value = argv[++i];
        }
        // An optional value must be attached to the long form: "--verify=raw" passes, while
        // "--verify raw" leaves "raw" to be the message.
        if (!flag->TakesValue() && value && !(flag->valueOptional && arg[1] == '-'))
            throw UsageError(name + " takes no value");
        // An absent value and an empty one both reach apply as "".
        flag->apply(o, value.value_or(std::string()), name);
        if (flag->symbolSetting)
            o.symbolFlags.push_back(name);
    }
    // --info and --version win over --batch, whatever the order.
    if (!o.modeFlag.empty() && o.mode != Options::Mode::Help)
        o.mode = o.modeFlag == "--info" ? Options::Mode::Info : Options::Mode::Version;
    // Must come after the mode is settled, as the checks branch on it.
    CheckCombination(o);
    return o;
}
