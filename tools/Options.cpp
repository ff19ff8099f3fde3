/*
 * Turns the command line into an Options value, or throws UsageError. One table holds a row per
 * option, each with a small function that stores the value; ParseCommandLine splits an argument
 * into name and value, finds its row, settles whether a value is due and runs that function. The
 * functions write into the one Options being filled, so a later plain setting overrides an earlier
 * one. CheckCombination runs last, because options may come in any order and only the finished
 * Options shows which of them clash.
 */
#include "Options.h"

#include <functional>

#include "Numbers.h"
#include "ToolErrors.h"

namespace {

// A row with takesValue may get its value from the next argument. One with only valueOptional does
// not reach that far: in "--verify raw" the word raw becomes the message.
struct Flag {
    const char *longName;
    char shortName; // 0: none
    bool takesValue;
    bool valueOptional; // only as --name=value
    // value is empty when none was given, so a function cannot tell that from an explicit empty
    // one; flag is the spelling the user chose, "-j" or "--jobs", for error texts.
    std::function<void(Options &, const std::string &value, const std::string &flag)> apply;
};

double Inches(const std::string &value, const std::string &flag) { return ParseDouble(value, true, flag); }

int32_t Int32(const std::string &value, const std::string &flag) {
    return static_cast<int32_t>(ParseInteger(value, INT32_MIN, INT32_MAX, flag));
}

const std::vector<Flag> &Flags() {
    // Built on the first call and kept until the program ends, so the pointers that FindLong and
    // FindShort return into it stay valid.
    static const std::vector<Flag> flags = {
        {"input", 'i', true, false, [](Options &o, const std::string &v, const std::string &) { o.input = v; }},
        {"output", 'o', true, false, [](Options &o, const std::string &v, const std::string &) { o.output = v; }},
        {"format", 0, true, false,
         [](Options &o, const std::string &v, const std::string &f) {
             o.format = FormatFromName(v);
             // An empty format later means that the path's ending decides, so an unknown name has
             // to stop here.
             if (!o.format)
                 throw UsageError(f + ": '" + v + "' is not png, pbm or svg");
         }},
        {"strip-newline", 0, false, false, [](Options &o, const std::string &, const std::string &) { o.stripNewline = true; }},
        {"resolution", 0, true, false,
         [](Options &o, const std::string &v, const std::string &f) { o.settings.resolution = ParseDouble(v, true, f); }},
        {"module-width", 0, true, false,
         [](Options &o, const std::string &v, const std::string &f) { o.settings.moduleWidth = Inches(v, f); }},
        {"row-height", 0, true, false,
         [](Options &o, const std::string &v, const std::string &f) { o.settings.rowHeight = Inches(v, f); }},
        {"ecc", 0, true, false, [](Options &o, const std::string &v, const std::string &f) { o.settings.ecc = Int32(v, f); }},
        {"width", 0, true, false, [](Options &o, const std::string &v, const std::string &f) { o.settings.width = Inches(v, f); }},
        {"height", 0, true, false,
         [](Options &o, const std::string &v, const std::string &f) { o.settings.height = Inches(v, f); }},
        {"xshave", 0, true, false, [](Options &o, const std::string &v, const std::string &f) { o.settings.xShave = Int32(v, f); }},
        {"yshave", 0, true, false, [](Options &o, const std::string &v, const std::string &f) { o.settings.yShave = Int32(v, f); }},
        {"reader-init", 0, false, false,
         [](Options &o, const std::string &, const std::string &) { o.settings.readerInit = true; }},
        {"scheme", 0, true, false,
         [](Options &o, const std::string &v, const std::string &f) {
             const std::optional<Scheme> s = SchemeFromName(v);
             if (!s)
                 throw UsageError(f + ": '" + v + "' is not paper, general or codewords");
             o.scheme = *s;
         }},
        {"param", 0, true, false,
         [](Options &o, const std::string &v, const std::string &) { o.rawParams.push_back(ParseParamRecord(v)); }},
        {"params-only", 0, false, false, [](Options &o, const std::string &, const std::string &) { o.paramsOnly = true; }},
        {"print-params", 0, false, false, [](Options &o, const std::string &, const std::string &) { o.printParams = true; }},
        {"plugin", 0, true, false, [](Options &o, const std::string &v, const std::string &) { o.plugin = v; }},
        {"verify", 0, false, true,
         [](Options &o, const std::string &v, const std::string &f) {
             // Bare --verify and "--verify=" both arrive as an empty value; past this test a value
             // that is not empty can only be raw.
             if (!v.empty() && v != "raw")
                 throw UsageError(f + "='" + v + "': the only value is raw (--verify=raw)");
             o.verify = true;
             o.verifyRaw = !v.empty();
         }},
        {"verbose", 'v', false, false, [](Options &o, const std::string &, const std::string &) { o.verbose = true; }},
        {"grade", 0, false, false, [](Options &o, const std::string &, const std::string &) { o.grade.grade = true; }},
        {"print-gain", 0, true, false, [](Options &o, const std::string &v, const std::string &f) { ParsePrintGain(o.grade, v, f); }},
        {"print-blur", 0, true, false, [](Options &o, const std::string &v, const std::string &f) { ParsePrintBlur(o.grade, v, f); }},
        {"margin", 0, false, false, [](Options &o, const std::string &, const std::string &) { o.grade.print.margin = true; }},
        {"print-model", 0, true, false, [](Options &o, const std::string &v, const std::string &) { o.grade.printModel = v; }},
        {"batch", 0, true, false,
         [](Options &o, const std::string &v, const std::string &) {
             o.batch = v;
             // The modes share one field, so the last of them given wins: "--batch list --help"
             // ends in Help.
             o.mode = Options::Mode::Batch;
         }},
        {"output-pattern", 0, true, false, [](Options &o, const std::string &v, const std::string &) { o.outputPattern = v; }},
        {"jobs", 'j', true, false,
         [](Options &o, const std::string &v, const std::string &f) {
             o.jobs = static_cast<int>(ParseInteger(v, 1, 1024, f));
         }},
        {"fail-fast", 0, false, false, [](Options &o, const std::string &, const std::string &) { o.failFast = true; }},
        {"info", 0, false, false, [](Options &o, const std::string &, const std::string &) { o.mode = Options::Mode::Info; }},
        {"version", 0, false, false,
         [](Options &o, const std::string &, const std::string &) { o.mode = Options::Mode::Version; }},
        {"help", 'h', false, false, [](Options &o, const std::string &, const std::string &) { o.mode = Options::Mode::Help; }},
    };
    return flags;
}

// Takes the name without its two dashes and matches it in full; shortened names are not found.
const Flag *FindLong(const std::string &name) {
    for (const Flag &f : Flags())
        if (name == f.longName)
            return &f;
    return nullptr;
}

const Flag *FindShort(char name) {
    for (const Flag &f : Flags())
        if (f.shortName != 0 && f.shortName == name)
            return &f;
    return nullptr;
}

// The combinations that make no sense, caught before anything is loaded.
void CheckCombination(const Options &o) {
    // These modes need neither message nor output, so other options beside them pass unchecked.
    if (o.mode == Options::Mode::Help || o.mode == Options::Mode::Info || o.mode == Options::Mode::Version)
        return;
    if (o.mode == Options::Mode::Batch) {
        if (o.message || o.input)
            throw UsageError("--batch reads its messages from the batch file: give no MESSAGE and no -i");
        if (o.output)
            throw UsageError("--batch names its files by --output-pattern, not -o");
        return;
    }
    if (o.outputPattern || o.failFast || o.jobs)
        throw UsageError(std::string(o.outputPattern ? "--output-pattern" : o.failFast ? "--fail-fast" : "-j") +
                         " belongs to --batch");
    if (o.message && o.input)
        throw UsageError("give the message either on the command line or with -i, not both");
    // Presence counts, not length: an empty argument is a message of no bytes and gets past this.
    if (!o.message && !o.input)
        throw UsageError("no message: give it as an argument, or with -i FILE (-i - for standard input)");
    if (!o.output && !o.printParams)
        throw UsageError("no output: give -o FILE (.png, .pbm or .svg), or -o - for PBM on standard output");
    // An explicit --format comes before the path's ending, and "-" needs neither; in the remaining
    // case the ending has to name the format.
    if (o.output && !o.format && *o.output != "-" && !FormatFromPath(*o.output))
        throw UsageError("cannot tell the image format from '" + *o.output +
                         "': end it in .png, .pbm or .svg, or give --format");
}

} // namespace

Options ParseCommandLine(int argc, const char *const *argv) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" or an empty argument is too short for an option and counts as the message, as
        // does whatever follows "--". The size test also makes arg[1] below a real character.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (o.message)
                throw UsageError("more than one message: quote a message that holds spaces");
            o.message = arg;
            continue;
        }
        // Lets a message begin with a dash: after "--", "-5" is the message, while without it "-5"
        // is looked up as an option.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const Flag *flag = nullptr;
        std::string name;
        std::optional<std::string> value;
        if (arg[1] == '-') {
            // Cut at the first '=', so "--param=a=b" gives the value "a=b". Without one, eq is
            // npos and substr takes the whole argument.
            const size_t eq = arg.find('=');
            name = arg.substr(0, eq);
            flag = FindLong(name.substr(2));
            if (eq != std::string::npos)
                value = arg.substr(eq + 1);
        } else {
            // What follows the letter is its value: "-j4" is -j with 4. Short options cannot be
            // bundled; "-vh" is -v with the value h and is refused below.
            name = arg.substr(0, 2);
            flag = FindShort(arg[1]);
            if (arg.size() > 2)
                value = arg.substr(2);
        }
        if (flag == nullptr)
            throw UsageError("unknown option " + name);
        if (flag->takesValue && !value) {
            if (i + 1 >= argc)
                throw UsageError(name + " needs a value");
            // Taken as it stands, even with a leading dash, which is what makes "-i -" work; the
            // increment keeps the loop from reading it again.
            value = argv[++i];
        }
        if (!flag->takesValue && value && !(flag->valueOptional && arg[1] == '-'))
            throw UsageError(name + " takes no value");
        flag->apply(o, value.value_or(std::string()), name);
    }
    CheckCombination(o);
    return o;
}
