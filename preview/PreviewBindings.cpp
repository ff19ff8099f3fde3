// The module's one interface to the page: functions from a request value to
// a result value, both plain objects with bytes in Uint8Arrays of their own,
// so that a worker can post either on as it is.
//
//   encode({flags, message})                            outcome of the tool's flags and a message
//   grade({image, ppi, printer: {gain, blur, ink, paper}, margin})
//                                                       that image printed and graded
//   printerProfile({text, ppi})                         a printer profile's settings, or its refusal
//   fit({message, field: {width, height, resolution}, printer, profile, flags})
//                                                       pdf417-encode --fit's table and JSON
//   writeImage({image, ppi, format})                    {bytes, error}: the tool's file of it
//   writePrint(print)                                   {bytes, error}: --print-model's PNG of a print
//   writeMap(map)                                       {bytes, error}: --map's PNG of a grade's map
//   defaults()                                          the tools' defaults
//
// A failure inside comes back as a result that says so; only a request of
// the wrong shape throws, as a TypeError.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <new>
#include <string>
#include <vector>

#include "PreviewFit.h"
#include "PreviewGrade.h"
#include "PreviewRequest.h"

namespace {

using emscripten::val;

// ---- fields that are not a number, a string or another value ----------------

template <typename> struct MemberOf;
// Splits a pointer to member into its class and its field's type, so that the adapters below need
// only the pointer: &Raster::bits gives Object as Raster and Type as std::vector<uint8_t>.
template <typename Class, typename Field> struct MemberOf<Field Class::*> {
    using Object = Class;
    using Type = Field;
};

// Throws a JavaScript error. The setters call this while embind converts a request, before a bound
// function enters its try block, so the error reaches the page instead of becoming a result.
void RequireShape(bool ok, const char *what) {
    if (!ok)
        val::global("TypeError").new_(val(what)).throw_();
}

// std::vector<uint8_t> or std::string as a Uint8Array, copied each way.
template <auto Member> struct Bytes {
    using Object = typename MemberOf<decltype(Member)>::Object;
    static val Get(const Object &o) {
        const auto &bytes = o.*Member;
        // The cast lets one adapter serve both containers, whose elements are uint8_t or char.
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        // The view is only a window on the module's memory: it goes stale when the object dies or
        // the memory grows. slice gives the page a copy that lasts.
        return val(emscripten::typed_memory_view(bytes.size(), data)).call<val>("slice");
    }
    static void Set(Object &o, val array) {
        // A plain Array has a length too, but is refused here, as is another view such as a
        // Uint8ClampedArray.
        RequireShape(array.instanceof (val::global("Uint8Array")), "bytes go as a Uint8Array");
        auto &bytes = o.*Member;
        // The resize has to come before the view is made: it may move the storage or grow the
        // module's memory, and an earlier view would then point at the wrong place. It also gives
        // the view the same length as the array, which set needs to fit.
        bytes.resize(array["length"].as<size_t>());
        auto *data = reinterpret_cast<uint8_t *>(bytes.data());
        val(emscripten::typed_memory_view(bytes.size(), data)).call<void>("set", array);
    }
};

// A list of strings as a JavaScript Array, built afresh on the way out and replacing the whole
// member on the way in.
template <auto Member> struct Strings {
    using Object = typename MemberOf<decltype(Member)>::Object;
    static val Get(const Object &o) {
        val list = val::array();
        for (const std::string &s : o.*Member)
            list.call<void>("push", s);
        return list;
    }
    static void Set(Object &o, val list) {
        // Checks the container only, so that a lone string is refused; the elements are converted
        // one by one in the call below.
        RequireShape(list.isArray(), "a list of strings goes as an Array");
        o.*Member = emscripten::vecFromJSArray<std::string>(list);
    }
};

// std::optional<double> as a number, or null for none.
template <auto Member> struct NumberOrNull {
    using Object = typename MemberOf<decltype(Member)>::Object;
    // Tests whether there is a value, not what it is: an optional holding 0 goes out as 0, not as
    // null.
    static val Get(const Object &o) { return (o.*Member) ? val(*(o.*Member)) : val::null(); }
    static void Set(Object &o, val v) {
        if (v.isNull())
            o.*Member = std::nullopt;
        else
            o.*Member = v.as<double>();
    }
};

// An enumeration as its number: the order of its values is the page's.
template <auto Member> struct EnumNumber {
    using Object = typename MemberOf<decltype(Member)>::Object;
    using Enum = typename MemberOf<decltype(Member)>::Type;
    static int32_t Get(const Object &o) { return static_cast<int32_t>(o.*Member); }
    // embind takes a getter and a setter together, so even a type that is only returned, such as
    // PreviewOutcome, needs this one.
    static void Set(Object &o, int32_t v) { o.*Member = static_cast<Enum>(v); }
};

// ---- the functions ------------------------------------------------------------

// Written bytes, or why they could not be written.
struct WrittenFile {
    // Empty whenever error is set.
    std::vector<uint8_t> bytes;
    // Empty on success, else the words of FailureText.
    std::string error;
};

// The what() of a bad_alloc is the library's own wording and tells a user nothing, so it is
// replaced. The exception must come by reference: a copy as std::exception would lose the type
// that the cast looks for.
std::string FailureText(const std::exception &e) {
    return dynamic_cast<const std::bad_alloc *>(&e) != nullptr ? "the module ran out of memory" : e.what();
}

// The wrappers from here on share one pattern: call the worker, and on a std::exception return a
// fresh result holding only the message. The page therefore reads a failure from the same object
// as a success.
PreviewOutcome Encode(const PreviewEncodeRequest &request) {
    try {
        return RunPreview(request);
    } catch (const std::exception &e) {
        // Built anew, so nothing half done is passed on; fields other than text keep the values a
        // new PreviewOutcome starts with.
        PreviewOutcome failed;
        failed.text = FailureText(e);
        return failed;
    }
}

PreviewGraded Grade(const PreviewGradeRequest &request) {
    try {
        return GradePreview(request);
    } catch (const std::exception &e) {
        // The grader's own failure is shown in its words.
        PreviewGraded failed;
        failed.text = FailureText(e);
        return failed;
    }
}

PreviewProfile PrinterProfileOf(const PreviewProfileRequest &request) {
    try {
        return ReadPreviewProfile(request);
    } catch (const std::exception &e) {
        PreviewProfile failed;
        // This result carries its message in error, where the encode, grade and fit results use
        // text.
        failed.error = FailureText(e);
        return failed;
    }
}

PreviewFit Fit(const PreviewFitRequest &request) {
    try {
        return FitPreview(request);
    } catch (const std::exception &e) {
        PreviewFit failed;
        failed.text = FailureText(e);
        return failed;
    }
}

// The common part of the three file writers: make returns the file's bytes, or throws and has its
// message kept. It is called before Write returns, so the callers' lambdas may hold their
// arguments by reference.
template <typename Make> WrittenFile Write(const Make &make) {
    WrittenFile out;
    try {
        out.bytes = make();
    } catch (const std::exception &e) {
        // Keeps the rule that a result with an error has no bytes.
        out.bytes.clear();
        out.error = FailureText(e);
    }
    return out;
}

WrittenFile WriteImage(const PreviewFileRequest &request) {
    return Write([&] { return PreviewFile(request); });
}

// The print comes in as a whole GreyImage, its pixels copied into the module by the Bytes setter;
// nothing is remembered from an earlier grade call.
WrittenFile WritePrint(const GreyImage &print) {
    return Write([&] { return PrintPng(print); });
}

WrittenFile WriteMap(const PreviewMap &map) {
    return Write([&] { return MapPng(map); });
}

// ---- the interface, by what it carries --------------------------------------

using emscripten::value_object;

// The Bind functions describe each struct as a plain object. embind wants every registered field
// to be present in an object it converts and throws a TypeError otherwise, so an image without a
// resolution must still carry ppi, as null.
void BindImages() {
    // bits has the packed layout of Raster, not a byte for each pixel: 10 pixels by 3 rows are 2
    // bytes a row, 6 in all.
    value_object<Raster>("Raster")
        .field("width", &Raster::width)
        .field("height", &Raster::height)
        .field("bits", &Bytes<&Raster::bits>::Get, &Bytes<&Raster::bits>::Set);
    value_object<GreyImage>("GreyImage")
        .field("width", &GreyImage::width)
        .field("height", &GreyImage::height)
        .field("pixels", &Bytes<&GreyImage::pixels>::Get, &Bytes<&GreyImage::pixels>::Set)
        .field("ppi", &NumberOrNull<&GreyImage::ppi>::Get, &NumberOrNull<&GreyImage::ppi>::Set);
    // The quoted type name serves embind's own messages only; what the page gets is a plain
    // object, not a JavaScript Map.
    value_object<PreviewMap>("Map")
        .field("width", &PreviewMap::width)
        .field("height", &PreviewMap::height)
        .field("rgb", &Bytes<&PreviewMap::rgb>::Get, &Bytes<&PreviewMap::rgb>::Set)
        .field("ppi", &NumberOrNull<&PreviewMap::ppi>::Get, &NumberOrNull<&PreviewMap::ppi>::Set);
}

void BindEncoding() {
    // The message goes as bytes, not as a string, so that nulls and bytes that are not text arrive
    // unchanged.
    value_object<PreviewEncodeRequest>("EncodeRequest")
        .field("flags", &Strings<&PreviewEncodeRequest::flags>::Get, &Strings<&PreviewEncodeRequest::flags>::Set)
        .field("message", &Bytes<&PreviewEncodeRequest::message>::Get, &Bytes<&PreviewEncodeRequest::message>::Set);
    value_object<PreviewOutcome>("Outcome")
        .field("kind", &EnumNumber<&PreviewOutcome::kind>::Get, &EnumNumber<&PreviewOutcome::kind>::Set)
        .field("status", &PreviewOutcome::status)
        .field("statusName", &PreviewOutcome::statusName)
        .field("text", &PreviewOutcome::text)
        .field("params", &PreviewOutcome::params)
        .field("notes", &PreviewOutcome::notes)
        .field("image", &PreviewOutcome::image)
        .field("ppi", &NumberOrNull<&PreviewOutcome::ppi>::Get, &NumberOrNull<&PreviewOutcome::ppi>::Set);
}

void BindGrading() {
    value_object<PreviewPrinter>("Printer")
        .field("gain", &PreviewPrinter::gain)
        .field("blur", &PreviewPrinter::blur)
        .field("ink", &PreviewPrinter::ink)
        .field("paper", &PreviewPrinter::paper);
    value_object<PreviewProfileRequest>("ProfileRequest")
        .field("text", &PreviewProfileRequest::text)
        .field("ppi", &NumberOrNull<&PreviewProfileRequest::ppi>::Get, &NumberOrNull<&PreviewProfileRequest::ppi>::Set);
    value_object<PreviewProfile>("Profile")
        .field("error", &PreviewProfile::error)
        .field("field", &PreviewProfile::field)
        .field("gainAlong", &PreviewProfile::gainAlong)
        .field("gainAcross", &PreviewProfile::gainAcross)
        .field("blur", &PreviewProfile::blur)
        .field("ink", &PreviewProfile::ink)
        .field("paper", &PreviewProfile::paper)
        .field("printerResolution", &PreviewProfile::printerResolution)
        .field("scans", &PreviewProfile::scans)
        .field("resolutionProblem", &PreviewProfile::resolutionProblem);
    value_object<PreviewGradeRequest>("GradeRequest")
        .field("image", &PreviewGradeRequest::image)
        .field("ppi", &NumberOrNull<&PreviewGradeRequest::ppi>::Get, &NumberOrNull<&PreviewGradeRequest::ppi>::Set)
        .field("printer", &PreviewGradeRequest::printer)
        .field("margin", &PreviewGradeRequest::margin);
    // The quoted names are what the page reads, and they need not match the members: report is the
    // member text. Renaming a member leaves the page alone; changing a quoted name does not.
    value_object<PreviewGraded>("Graded")
        .field("kind", &EnumNumber<&PreviewGraded::kind>::Get, &EnumNumber<&PreviewGraded::kind>::Set)
        .field("report", &PreviewGraded::text)
        .field("json", &PreviewGraded::json)
        .field("overall", &PreviewGraded::overall)
        .field("print", &PreviewGraded::print)
        .field("map", &PreviewGraded::map)
        .field("marginSvg", &PreviewGraded::marginSvg)
        .field("marginText", &PreviewGraded::marginText);
}

void BindFitting() {
    value_object<PreviewFitField>("FitField")
        .field("width", &PreviewFitField::width)
        .field("height", &PreviewFitField::height)
        .field("resolution", &PreviewFitField::resolution);
    // field and printer are objects inside the request, converted through their own registrations,
    // FitField above and Printer in BindGrading.
    value_object<PreviewFitRequest>("FitRequest")
        .field("message", &Bytes<&PreviewFitRequest::message>::Get, &Bytes<&PreviewFitRequest::message>::Set)
        .field("field", &PreviewFitRequest::field)
        .field("printer", &PreviewFitRequest::printer)
        .field("profile", &PreviewFitRequest::profile)
        .field("flags", &Strings<&PreviewFitRequest::flags>::Get, &Strings<&PreviewFitRequest::flags>::Set);
    value_object<PreviewFit>("Fit")
        .field("kind", &EnumNumber<&PreviewFit::kind>::Get, &EnumNumber<&PreviewFit::kind>::Set)
        .field("text", &PreviewFit::text)
        .field("json", &PreviewFit::json);
}

void BindFiles() {
    // One request serves every format: the image and resolution go along with the format, and
    // WriteImage returns the bytes or the error in a WrittenFile.
    value_object<PreviewFileRequest>("FileRequest")
        .field("image", &PreviewFileRequest::image)
        .field("ppi", &NumberOrNull<&PreviewFileRequest::ppi>::Get, &NumberOrNull<&PreviewFileRequest::ppi>::Set)
        .field("format", &PreviewFileRequest::format);
    value_object<WrittenFile>("WrittenFile")
        .field("bytes", &Bytes<&WrittenFile::bytes>::Get, &Bytes<&WrittenFile::bytes>::Set)
        .field("error", &WrittenFile::error);
}

void BindDefaults() {
    // Handed out by the module so that the page can start from the tools' values without a copy of
    // its own that could drift from them.
    value_object<PreviewDefaults>("Defaults")
        .field("resolution", &PreviewDefaults::resolution)
        .field("moduleWidth", &PreviewDefaults::moduleWidth)
        .field("rowHeight", &PreviewDefaults::rowHeight)
        .field("ecc", &PreviewDefaults::ecc)
        .field("printGain", &PreviewDefaults::printGain)
        .field("printBlur", &PreviewDefaults::printBlur)
        .field("printInk", &PreviewDefaults::printInk)
        .field("printPaper", &PreviewDefaults::printPaper)
        .field("maxMessageBytes", &PreviewDefaults::maxMessageBytes);
}

} // namespace

// Runs as the module starts, before the page can call anything. The quoted function names are the
// ones the page calls.
EMSCRIPTEN_BINDINGS(preview) {
    // The order of these calls is free: embind holds back a type whose fields are not all
    // registered yet and completes it when they are.
    BindImages();
    BindEncoding();
    BindGrading();
    BindFitting();
    BindFiles();
    BindDefaults();
    emscripten::function("encode", &Encode);
    emscripten::function("grade", &Grade);
    emscripten::function("printerProfile", &PrinterProfileOf);
    emscripten::function("fit", &Fit);
    emscripten::function("writeImage", &WriteImage);
    emscripten::function("writePrint", &WritePrint);
    emscripten::function("writeMap", &WriteMap);
    emscripten::function("defaults", &ToolDefaults);
}
