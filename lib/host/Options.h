#pragma once

#include <optional>
#include <string>
#include <vector>

#include "EncodeGrade.h"
#include "ImageFormat.h"
#include "ParamRecord.h"
#include "Scheme.h"
#include "SchemeRecords.h"

// Everything the command line asks for.
struct Options {
    enum class Mode { Encode, Batch, Info, Help, Version };
    Mode mode = Mode::Encode;
    std::string modeFlag; // the flag that chose --info or --version

    std::optional<std::string> message; // given on the command line
    std::optional<std::string> input;   // -i FILE, "-" for standard input
    bool stripNewline = false;
    std::optional<std::string> output; // -o FILE, "-" for standard output
    std::optional<ImageFormat> format;
    bool force = false; // replace a read-only file too

    SymbolSettings settings;
    Scheme scheme = Scheme::General;
    std::vector<ParamRecord> rawParams;
    std::vector<std::string> symbolFlags; // the symbol settings given, which --params-only would drop
    bool paramsOnly = false;
    bool printParams = false;

    std::optional<std::string> plugin;
    bool verify = false;
    bool verifyRaw = false; // --verify=raw: the image as drawn, not as it prints
    bool verbose = false;
    GradeRequest grade; // --grade, --print-gain, --print-blur, --margin, --print-model
    bool fit = false;   // --fit: the layout that grades best in the field, on the printer
    std::optional<std::string> fitJson;

    std::optional<std::string> batch;
    std::optional<std::string> outputPattern;
    bool failFast = false;
    std::optional<int> jobs; // -j; absent: one per core
};

// Throws UsageError for anything it cannot make sense of.
Options ParseCommandLine(int argc, const char *const *argv);
