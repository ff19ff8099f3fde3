/*
 * Builds the Markdown host guide, taking its tables from the plug-in's default tables and the
 * tool's scheme and status tables, and adding fixed prose. GuideSections makes the three sections
 * that are looked up by name, and HostGuide sets them between headings and appends the tools
 * section. The hand-written descriptions here are checked against those tables while the text is
 * generated. A mismatch in scheme selection, in the settings read or in the status meanings
 * throws, so no guide comes out instead of one that contradicts them.
 */
#include "HostGuide.h"

#include <cstdint>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "Numbers.h"
#include "ParamRecord.h"
#include "Scheme.h"
#include "StatusText.h"
#include "params/EncoderGenParams.h"
#include "zephrin_pmp.h"

namespace {

// The settings the encoder reads by index; the other entries of a table are
// accepted and not read.
struct IndexRole {
    // The key looked up in each scheme's default table; the parameter's name, type and default
    // come from the entry found, so only the wording is kept here.
    EGPIndex index;
    const char *inches; // the role when the scheme sends a double
    const char *pixels; // the role when it sends an integer or text
};

// The order here is the row order in every scheme's table. Each index must have an entry in all
// three schemes, or ParameterSection throws; an index left out of this list has its names printed
// among those accepted and not read.
constexpr IndexRole kReadIndices[] = {
    {EGP_WIDTH, "image width in inches; below one pixel, the plug-in chooses it",
     "image width in pixels; below 1, the plug-in chooses it"},
    {EGP_HEIGHT, "image height in inches; below one pixel, the plug-in chooses it",
     "image height in pixels; below 1, the plug-in chooses it"},
    {EGP_RESOLUTION, "pixels per inch, at least 1", "pixels per inch, at least 1"},
    {EGP_MODULE_WIDTH, "module width (narrowest bar) in inches, at least one pixel",
     "module width (narrowest bar) in pixels, at least 1"},
    {EGP_MODULE_HEIGHT, "row height in inches, at least one pixel", "row height in pixels, at least 1"},
    {EGP_ECC_LEVEL, "error-correction level, 0 to 8", "error-correction level, 0 to 8"},
};

// Pairs a status with its text for the guide. StatusSection needs exactly one entry for each named
// status from 0 to kHighestStatus and none for any other number.
struct HostMeaning {
    int32_t status;
    const char *meaning;
};

// What each status tells a host; the names are the tool's, which are the header's.
constexpr HostMeaning kHostMeanings[] = {
    {PMP_SUCCESS, "success"},
    {PMP_CREATE_FAILED, "the world or an encoder could not be created (memory exhausted)"},
    {PMP_INVALID_ARGUMENT, "invalid argument: a missing parameter, one of the wrong type, an unknown object type, "
                           "a null record"},
    {PMP_ENCODER_UNKNOWN, "unknown encoder error"},
    {PMP_ENCODER_MESSAGE_TOO_BIG, "the message does not fit a symbol, or the image at these sizes cannot hold it"},
    {PMP_ENCODER_IMAGE_TOO_SMALL, "the given image width or height is too small for the whole symbol"},
    {PMP_ENCODER_TOO_MANY_ROWS, "defined by the interface; this plug-in does not return it"},
    {PMP_ENCODER_TOO_MANY_COLS, "defined by the interface; this plug-in does not return it"},
    {PMP_ENCODER_SYMBOL_TOO_BIG, "the image would hold more than 928 codewords"},
    {PMP_ENCODER_RESOLUTION, "resolution below 1"},
    {PMP_ENCODER_ECC, "error-correction level outside 0..8"},
    {PMP_ENCODER_WIDTH, "image width out of range"},
    {PMP_ENCODER_HEIGHT, "image height out of range, or an image of more than 4 GiB"},
    {PMP_ENCODER_XSYMWIDTH, "module width below one pixel, or out of range"},
    {PMP_ENCODER_XSYMHEIGHT, "row height below one pixel, or out of range"},
    {PMP_ENCODER_NCODEWORDROW, "defined by the interface; this plug-in does not return it"},
    {PMP_ENCODER_NCODEWORDCOL, "defined by the interface; this plug-in does not return it"},
    {PMP_UNEXPECTED, "unexpected failure (memory exhausted and the like)"},
};

// Statuses are small numbers; the tool's table names every one it knows.
constexpr int32_t kHighestStatus = 255;

// Ties the tool's value for a scheme, which finds its selectors, to the plug-in's value, which
// finds its default table. CheckSelection tests that the two agree.
struct SchemeInfo {
    Scheme tool;
    EGPScheme plugin;
    const char *title;
};

// Printed in this order. The general scheme has to stay last, because SelectedBy describes a
// scheme without selectors as the one taken when "neither scheme above" is selected.
constexpr SchemeInfo kSchemes[] = {
    {Scheme::Paper, EGPSchemePaperMetaData, "Paper scheme"},
    {Scheme::Codewords, EGPSchemeCodeWordCount, "Code-word count scheme"},
    {Scheme::General, EGPSchemeGeneral, "General scheme"},
};

// Returns a reference, not a copy, so the caller keeps params alive while it reads the table.
const EGPDefaultTable &TableOfScheme(const EncoderGenParams &params, EGPScheme scheme) {
    switch (scheme) {
    case EGPSchemePaperMetaData:
        return params.PaperMetaDataDefaults();
    case EGPSchemeCodeWordCount:
        return params.CodeWordCountDefaults();
    // Leaves the switch for the return below, which also gives the compiler a value to return on
    // every path.
    case EGPSchemeGeneral:
        break;
    }
    return params.GeneralDefaults();
}

// Adds the quotes and escapes nothing: a quote or a vertical bar inside the text would reach the
// Markdown table as it is.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Gives the text of the Default column. Presence is tested first, so a required entry shows
// "required" whatever its text or number fields hold.
std::string DefaultOf(const EGPDefault &entry) {
    if (entry.presence == EGPRequired)
        return "required";
    if (entry.tag == PMP_TYPE_BYTES)
        return Quoted(entry.text);
    // Every tag other than bytes is shown from the number field, integers as well as doubles.
    return FormatDouble(entry.number);
}

// Words a scheme's selection rule from its selectors. A selector with bytes must match them
// exactly; one with null bytes is listed by name alone. Two null-bytes selectors A and B give:
// both "A" and "B" present, of any type or value.
std::string SelectedBy(const SchemeTable &table) {
    if (table.selectors.empty())
        return "any records that select neither scheme above";
    std::string text;
    for (const SchemeSelector &s : table.selectors) {
        if (!text.empty())
            text += " and ";
        text += Quoted(s.name);
        if (s.bytes != nullptr)
            text += " = " + Quoted(s.bytes) + " (" + DescribeTag(s.tag) + ", exactly these bytes)";
    }
    // Only the first selector is tested for null bytes, so this wording fits a table whose
    // selectors all select by presence. "Both" likewise fits two selectors, not three.
    return table.selectors.size() > 1 && table.selectors.front().bytes == nullptr
               ? "both " + text + " present, of any type or value"
               : text;
}

// The plug-in must detect each scheme from the records the tool's table says select it.
void CheckSelection(const SchemeInfo &scheme) {
    // Holds one record per selector. For a scheme without selectors the list stays empty, and the
    // plug-in must then settle on that scheme with no records at all.
    ParamList list;
    for (const SchemeSelector &s : TableOf(scheme.tool).selectors) {
        // Null bytes mean that the presence of the name selects, so the record is sent with no
        // content; a null pointer must not reach the std::string constructor.
        const std::string bytes = s.bytes != nullptr ? s.bytes : "";
        list.Append(PMPGenParamValue(s.name, Bytes(bytes.begin(), bytes.end())));
    }
    // Runs the plug-in's own detection on the list, so the guide's "Selected by" column is
    // compared with real behaviour and not only with the tool's table.
    if (DefaultEncoderGenParams(list).Scheme() != scheme.plugin)
        throw std::runtime_error(std::string("the plug-in does not take the selectors of the ") + scheme.title +
                                 " for that scheme");
}

// Describes the settings that are read by name in every scheme. A setting newly added to
// ParamsReadByName needs a case here, or generating the guide ends in the logic_error below.
const char *ExtraRole(Setting setting) {
    switch (setting) {
    case Setting::XShave:
        return "pixels shaved off both sides of every bar, for ink spread in print";
    case Setting::YShave:
        return "pixels shaved off the top and bottom of every row's bars, for ink spread in print";
    case Setting::ReaderInit:
        return "non-zero: the symbol carries the reader-initialisation codeword";
    default:
        break;
    }
    throw std::logic_error("a setting read by name without a description");
}

std::string ParameterSection() {
    // Made from an empty list because only its default tables are wanted. The braces matter: with
    // parentheses around ParamList() the line would declare a function instead of an object.
    const DefaultEncoderGenParams params{ParamList()};
    std::ostringstream out;
    out << "The plug-in picks one naming scheme per call, from the records sent:\n\n"
        << "| Scheme | Selected by |\n|---|---|\n";
    for (const SchemeInfo &scheme : kSchemes) {
        // Checked before the row is written, so a selection rule the plug-in does not follow is
        // never printed.
        CheckSelection(scheme);
        out << "| " << scheme.title << " | " << SelectedBy(TableOf(scheme.tool)) << " |\n";
    }
    for (const SchemeInfo &scheme : kSchemes) {
        const EGPDefaultTable &table = TableOfScheme(params, scheme.plugin);
        out << "\n" << scheme.title << ":\n\n| Name | Type | Default | Setting |\n|---|---|---|---|\n";
        for (const IndexRole &role : kReadIndices) {
            // A null result means the scheme's table lacks a setting that kReadIndices says is
            // read. Stopping here also keeps the row below from dereferencing null.
            const EGPDefault *entry = table.Find(role.index);
            if (entry == nullptr)
                throw std::runtime_error(std::string("the ") + scheme.title + " has no entry for a setting it reads");
            // The entry's type picks the wording, so one index can read differently from scheme to
            // scheme: EGP_WIDTH is described in inches where its entry is a double and in pixels
            // where it is an integer or text.
            out << "| " << Quoted(entry->name) << " | " << DescribeTag(entry->tag) << " | " << DefaultOf(*entry)
                << " | " << (entry->tag == PMP_TYPE_DOUBLE ? role.inches : role.pixels) << " |\n";
        }
        // Collects the names in this scheme's table whose index is not in kReadIndices, separated
        // by commas, in table order.
        std::string ignored;
        for (const EGPDefault &entry : table) {
            bool read = false;
            for (const IndexRole &role : kReadIndices)
                read = read || entry.index == role.index;
            if (!read)
                ignored += (ignored.empty() ? "" : ", ") + Quoted(entry.name);
        }
        out << "\nOther names of this scheme, accepted and not read as settings: " << ignored << ".\n";
    }
    out << "\nIn every scheme, read by name (a record of another type counts as absent):\n\n"
        << "| Name | Type | Default | Setting |\n|---|---|---|---|\n";
    // The default of 0 is written out here and not taken from the parameter, so a setting with
    // another default would need this line changed.
    for (const SchemeParam &p : ParamsReadByName())
        out << "| " << Quoted(p.name) << " | " << DescribeTag(p.tag) << " | 0 | " << ExtraRole(p.setting) << " |\n";
    // The status number in this sentence is plain text, not derived from the header's constant, so
    // no check in this function covers it.
    out << "\nA parameter of the wrong type, or a required one missing, gives status 7. A size sent as a "
           "double is multiplied by the resolution and rounded to pixels; a level sent as text is read as a decimal "
           "number.\n";
    return out.str();
}

// Walks the numbers from 0 to kHighestStatus, which puts the rows in numeric order however
// kHostMeanings is arranged, and checks both ways: a named status needs a meaning, and a meaning
// needs a named status.
std::string StatusSection() {
    std::ostringstream out;
    out << "| Status | Name | Meaning |\n|---|---|---|\n";
    // Counts the rows written, for comparison with the size of kHostMeanings after the loop.
    size_t described = 0;
    for (int32_t status = 0; status <= kHighestStatus; ++status) {
        const std::string name = StatusName(status);
        const HostMeaning *meaning = nullptr;
        for (const HostMeaning &m : kHostMeanings)
            if (m.status == status)
                meaning = &m;
        // The name given for -1 serves as the mark of a number without a name. Such numbers get no
        // row, and having a meaning for one is an error.
        if (name == StatusName(-1)) {
            if (meaning != nullptr)
                throw std::runtime_error("a host meaning for status " + std::to_string(status) + ", which has no name");
            continue;
        }
        if (meaning == nullptr)
            throw std::runtime_error("status " + std::to_string(status) + " (" + name + ") has no host meaning");
        out << "| " << status << " | `" << name << "` | " << meaning->meaning << " |\n";
        ++described;
    }
    // Finds entries the loop never printed. With 18 meanings, one of them for status 256, only 17
    // rows are written and this throws. Two entries for the same status also leave the count one
    // short, since they share a row.
    if (described != std::size(kHostMeanings))
        throw std::runtime_error("a host meaning for a status beyond " + std::to_string(kHighestStatus));
    out << "\nNo other number is ever returned.\n";
    return out.str();
}

// Returns a complete C example with its own code fence. The raw string needs its "example"
// delimiter because the C code contains a closing parenthesis followed by a quote, as in the cast
// before "2", which would end an undelimited one. Backslashes appear in the guide just as typed
// here. To this program the example is only text, so compiling this file does not check it against
// the header; the message length of 13 counts "Hello, PDF417" without its terminating zero.
std::string LoadingSection() {
    return R"example(```c
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "zephrin_pmp.h"

int encode_hello(void) {
    /* A full path: a bare name would be looked up on the DLL search path. */
    HMODULE dll = LoadLibraryW(L"C:\\Program Files\\MyHost\\x64\\orvane_pdf417.dll");
    if (dll == NULL) { fprintf(stderr, "cannot load the plug-in: error %lu\n", GetLastError()); return 1; }
    GetZephrinPMPInterfaceFn get = (GetZephrinPMPInterfaceFn)
        (void (*)(void))GetProcAddress(dll, "GetZephrinPMPInterface");
    ZephrinPMPInterface pmp;
    if (get == NULL || !get(PMP_INTERFACE_VERSION, 0, &pmp)) {
        fprintf(stderr, "not a plug-in of interface version %u\n", PMP_INTERFACE_VERSION);
        FreeLibrary(dll); return 1;
    }

    PMPObject *encoder = NULL; PMPHost *wrapper = NULL;
    int32_t status = pmp.PMPCreateObject(NULL, PMP_OBJECT_TYPE_ENCODER, &encoder, &wrapper);
    if (status != PMP_SUCCESS) { fprintf(stderr, "no encoder: status %d\n", status); FreeLibrary(dll); return 1; }

    /* General scheme at 300 pixels per inch; width and height 0 let the plug-in choose. */
    PMPGenParam params[4];
    memset(params, 0, sizeof params);
    strcpy(params[0].name, "Resolution"); params[0].type = PMP_TYPE_DOUBLE; params[0].value.doubleValue = 300.0;
    strcpy(params[1].name, "Width");      params[1].type = PMP_TYPE_DOUBLE; params[1].value.doubleValue = 0.0;
    strcpy(params[2].name, "Height");     params[2].type = PMP_TYPE_DOUBLE; params[2].value.doubleValue = 0.0;
    strcpy(params[3].name, "errorCorrectionLevel"); params[3].type = PMP_TYPE_BYTES;
    params[3].value.bytesValue = (const unsigned char *)"2"; params[3].length = 1;

    PMPMessageBuffer message = { (const unsigned char *)"Hello, PDF417", 13 };
    PMPImageBuffer image;
    status = pmp.PMPEncode(encoder, params, 4, &message, &image);
    if (status == PMP_SUCCESS) {
        /* image.height rows of (image.width + 7) / 8 bytes, leftmost pixel in the most
           significant bit; a set bit is background, a cleared bit is bar. */
        pmp.PMPFreeImage(encoder, &image);
    } else {
        fprintf(stderr, "encode failed: status %d\n", status);
    }
    pmp.PMPDestroyObject(encoder, wrapper);
    FreeLibrary(dll); /* once every object and image is released */
    return status == PMP_SUCCESS ? 0 : 1;
}
```
)example";
}

// The two programs beside the 64-bit DLL, as the zip lays them out.
std::string ToolsSection(const std::string &version) {
    // The adjacent literals join at compile time into one piece before and one after version,
    // which is inserted once, in the folder name. These are ordinary literals, so each backslash
    // meant for the reader is doubled, unlike in LoadingSection. The %04d is sample text and is
    // not formatted here.
    return "`x64\\pdf417-encode.exe` and `x64\\pdf417-grade.exe` are the command-line tools of the Linux "
           "package built for 64-bit Windows: the same options (`--help`), and for the same request the same "
           "image bytes and the same grade report, byte for byte. They need nothing installed: each carries its "
           "own libpng and zlib and imports only DLLs that Windows has, and the encoder loads the "
           "`orvane_pdf417.dll` in its own folder (or the one `--plugin PATH` names), as a host does. Keep the "
           "three files together.\n\n"
           "```\n"
           "cd orvane-pdf417-" +
           version +
           "-windows\\x64\n"
           "pdf417-encode.exe \"Hello, PDF417\" -o hello.png\n"
           "pdf417-grade.exe hello.png\n"
           "pdf417-grade.exe hello.png --json --print-gain 0.1X\n"
           "pdf417-encode.exe --batch labels.txt --output-pattern label-%04d.png\n"
           "pdf417-encode.exe \"ABC\" -o - > abc.pbm\n"
           "```\n\n"
           "- Arguments and file names may hold any Unicode character; a message given as an argument is sent "
           "as its UTF-8 bytes, as on Linux.\n"
           "- Standard output and standard error end their lines in `\\n` alone, as on Linux, and carry an "
           "image written with `-o -` unchanged. In `cmd.exe`, `>` keeps those bytes; Windows PowerShell 5 "
           "re-encodes what it redirects, so there write images with `-o FILE`.\n"
           "- `--verify` is not in the Windows build (zxing-cpp is not built for it): asked for, the encoder "
           "says so and fails. Grade the image instead, with `--grade` or `pdf417-grade.exe`.\n"
           "- A file takes the place of an existing one only once it is complete: written under a hidden name "
           "(`.NAME.pdf417-tmp-PID-XXXXXX`) in the same folder and moved over it. A read-only file is left as "
           "it was unless `--force` is given, and then stays read-only.\n"
           "- Ctrl-C ends a run with exit status 130 (Ctrl-Break 149) and removes the file it was writing; a "
           "batch's first Ctrl-C lets it wind down and say how many images it placed. Closing the console "
           "window ends any run at once (143).\n";
}

} // namespace

// The names are the keys HostGuide looks up, so renaming one means changing it there too. An
// exception from a section's checks passes through to the caller, and no partial list is returned.
std::vector<GuideSection> GuideSections() {
    return {{"parameters", ParameterSection()}, {"statuses", StatusSection()}, {"loading-windows", LoadingSection()}};
}

std::string HostGuide(const std::string &version) {
    // Generated once, before any output is assembled, so the checks have all passed by the time
    // the text is put together.
    const std::vector<GuideSection> sections = GuideSections();
    // Finds a section by exact name and returns a copy of its text. An unknown name is a
    // programming error and throws, so a heading is never left with nothing under it.
    auto text = [&](const std::string &name) {
        for (const GuideSection &s : sections)
            if (s.name == name)
                return s.text;
        throw std::logic_error("no guide section " + name);
    };
    std::ostringstream out;
    // Literal prose alternates with looked-up sections, and the literals supply the headings and
    // blank lines between them. The tools section is not in GuideSections because it needs the
    // version. Facts stated in the prose, such as the number of entry points, are not checked by
    // this code and have to be kept in step with the header by hand.
    out << "# Orvane PDF417 barcode plug-in " << version << ": host guide\n\n"
        << "How a Windows host program loads `orvane_pdf417.dll`, which records it sends to an encode and what "
           "the statuses it gets back mean, and how to run the two command-line tools beside it. Everything that "
           "crosses the boundary is declared in the C header "
           "`include/zephrin_pmp.h`.\n\n"
        << "## Loading the DLL\n\n"
        << "Take the DLL of the host's word size (`x86\\` for 32-bit, `x64\\` for 64-bit programs) and load it "
           "at run time with `LoadLibrary`; its one export, `GetZephrinPMPInterface`, fills a table of thirteen "
           "entry points, which the host calls from then on. No import library is shipped: nothing links to the "
           "DLL. On 32-bit Windows every entry point is `__cdecl`, which the header declares.\n\n"
        << text("loading-windows")
        << "\nThe records, their byte strings and the message are read where they lie while `PMPEncode` runs, so "
           "they must stay valid and unchanged until it returns; nothing keeps a pointer into them afterwards. "
           "An encoder may be used by several threads at once.\n\n"
        << "## Parameters\n\n"
        << text("parameters") << "\n## Statuses\n\n"
        << text("statuses") << "\n## The command-line tools\n\n"
        << ToolsSection(version);
    return out.str();
}
