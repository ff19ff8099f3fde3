#include "Options.h"

#include <filesystem>

#include "OptionTable.h"
#include "ToolErrors.h"

namespace {

// A name that can only be a folder: one that ends in a slash, or an existing
// folder (through a link too); "-" is standard output.
bool NamesFolder(const std::string &path) {
    std::error_code ignored;
    return path != "-" && !path.empty() && (path.back() == '/' || std::filesystem::is_directory(path, ignored));
}

// The combinations that make no sense, caught before anything is loaded.
void CheckCombination(const Options &o) {
    if (o.mode == Options::Mode::Help)
        return;
    if (o.mode == Options::Mode::Info || o.mode == Options::Mode::Version) {
        // Nothing would be encoded or written: say so rather than succeed.
        if (o.message || o.input)
            throw UsageError(o.modeFlag + " takes no message: it encodes nothing");
        if (o.output || o.batch)
            throw UsageError(o.modeFlag + " writes no image: give no " + (o.output ? "-o" : "--batch"));
        return;
    }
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
    if (!o.message && !o.input)
        throw UsageError("no message: give it as an argument, or with -i FILE (-i - for standard input)");
    if (!o.output && !o.printParams)
        throw UsageError("no output: give -o FILE (.png, .pbm or .svg), or -o - for PBM on standard output");
    if (o.output && NamesFolder(*o.output))
        throw UsageError("-o " + *o.output + " is a folder: give the image's file name, such as " +
                         (o.output->back() == '/' ? *o.output : *o.output + "/") + "label.png");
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
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (o.message)
                throw UsageError("more than one message: quote a message that holds spaces");
            o.message = arg;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const Flag *flag = nullptr;
        std::string name;
        std::optional<std::string> value;
        if (arg[1] == '-') {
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
        if (flag->TakesValue() && !value) {
            if (i + 1 >= argc)
                throw UsageError(name + " needs a value");
            value = argv[++i];
        }
        if (!flag->TakesValue() && value && !(flag->valueOptional && arg[1] == '-'))
            throw UsageError(name + " takes no value");
        flag->apply(o, value.value_or(std::string()), name);
        if (flag->symbolSetting)
            o.symbolFlags.push_back(name);
    }
    // --info and --version win over --batch, whatever the order.
    if (!o.modeFlag.empty() && o.mode != Options::Mode::Help)
        o.mode = o.modeFlag == "--info" ? Options::Mode::Info : Options::Mode::Version;
    CheckCombination(o);
    return o;
}
