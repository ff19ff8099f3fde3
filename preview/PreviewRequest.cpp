/*
 * Encodes a message with the linked-in plug-in under the tool's own flag parsing, and packs the
 * image, its parameters and notes, or the reason for failure, into one outcome. RunPreview parses
 * the flags, builds a RecordPlan from them and passes its records to the encoder; standard
 * exceptions become a kind and a text. PreviewFile turns an image into file bytes by way of a
 * scratch file, and throws when it cannot. LinkedInPlugin and CheckRaster also serve the fitting
 * and grading code.
 */
#include "PreviewRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Capacity.h"
#include "EncodeGrade.h"
#include "ImageFiles.h"
#include "MessageInput.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plugin.h"
#include "RecordPlan.h"
#include "SchemeRecords.h"
#include "StatusText.h"
#include "ToolErrors.h"

namespace {

// What a RecordPlan prints to a stream, as text.
class MemoryStream {
public:
    // open_memstream keeps the addresses of data and size and updates both on a flush or close,
    // which is why the object must not be copied.
    MemoryStream() : file(open_memstream(&data, &size)) {
        if (file == nullptr)
            throw std::bad_alloc();
    }
    ~MemoryStream() {
        // Close first, then free: closing flushes and may still write to the buffer or move it.
        // The buffer is the caller's to free, even after the stream is closed.
        if (file != nullptr)
            std::fclose(file);
        std::free(data);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    std::FILE *File() const { return file; }
    std::string Text() {
        // Without the flush, data and size may lag behind what was printed. Building the string
        // from the size keeps any NUL bytes.
        std::fflush(file);
        return std::string(data, size);
    }

private:
    // Declared before file, because members are initialised in this order: after it, these
    // initialisers would wipe what open_memstream had set.
    char *data = nullptr;
    size_t size = 0;
    std::FILE *file;
};

// The page gives settings only; the message comes with the request.
Options ParseFlags(const std::vector<std::string> &flags) {
    // Holds pointers into the caller's strings, which must stay unchanged until the parser
    // returns.
    std::vector<const char *> argv{"pdf417-encode"};
    for (const std::string &f : flags) {
        // A command line cannot carry one, and the parser would read the flag cut short.
        if (f.find('\0') != std::string::npos)
            throw UsageError("a setting holds a NUL character, which no command line can carry");
        argv.push_back(f.c_str());
    }
    // The parser asks where the message comes from and where the image goes.
    argv.insert(argv.end(), {"-i", "-", "--print-params"});
    Options o = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // The parser accepts more than a preview can act on, so options about files, batches, jobs or
    // another plug-in are refused here. The input must still be the "-" added above.
    if (o.mode != Options::Mode::Encode || o.message || o.output || o.format || o.plugin || o.verify || o.verbose ||
        o.input != "-" || o.batch || o.outputPattern || o.jobs || o.failFast)
        throw UsageError("the preview takes only symbol settings and parameter records");
    return o;
}

// A scratch file of the module's own memory file system, gone with the object.
class ScratchFile {
public:
    // mkstemp writes the chosen name into its argument, so the pattern is a writable array, copied
    // to path afterwards. When it fails, the constructor throws and the destructor does not run,
    // so -1 is never closed.
    ScratchFile() {
        char pattern[] = "/tmp/preview-XXXXXX";
        fd = mkstemp(pattern);
        if (fd < 0)
            throw FileError("cannot make a scratch file", errno);
        path = pattern;
    }
    ~ScratchFile() {
        close(fd);
        unlink(path.c_str());
    }
    // A copy would close the same descriptor and unlink the same path a second time.
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    int Fd() const { return fd; }
    // Seeking to the end gives the size and leaves the file offset there; pread starts from 0
    // regardless of it. An empty file gives an empty vector, and a short read is an error.
    std::vector<uint8_t> Contents() const {
        const off_t size = lseek(fd, 0, SEEK_END);
        if (size < 0)
            throw FileError("cannot read back " + path, errno);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            throw FileError("cannot read back " + path, errno);
        return bytes;
    }

private:
    int fd = -1;
    std::string path;
};

} // namespace

ZephrinPMPInterface LinkedInPlugin() {
    // Starts zeroed for the plug-in to fill, and is returned by value, so each caller holds its
    // own table.
    ZephrinPMPInterface table{};
    if (!GetZephrinPMPInterface(PMP_INTERFACE_VERSION, 0, &table))
        throw ToolError("the plug-in does not speak interface version " + std::to_string(PMP_INTERFACE_VERSION));
    return table;
}

PreviewOutcome RunPreview(const PreviewEncodeRequest &request) {
    const std::string &rawMessage = request.message;
    PreviewOutcome outcome;
    try {
        const Options options = ParseFlags(request.flags);
        const RecordPlan plan(options);
        const ZephrinPMPInterface table = LinkedInPlugin();
        const PluginEncoder encoder(table);
        // Checked before a trailing newline is stripped, so that newline counts towards the limit.
        // The encoder has to exist by now, since the refusal also measures and states the
        // capacity, at the plan's level or else the settings' one.
        if (rawMessage.size() > kMaxInputBytes)
            throw ToolError("the message: " + InputTooLargeText() + "; " +
                            CapacityText(MeasureCapacity(encoder, plan.Level().value_or(options.settings.ecc))));
        const std::string message = options.stripNewline ? StripOneNewline(rawMessage) : rawMessage;
        if (const std::optional<std::string> refusal = plan.ShaveRefusal())
            throw ToolError(*refusal);
        // Resolution, parameters and notes are stored before encoding, so an outcome the plug-in
        // refuses still carries them.
        outcome.ppi = plan.Resolution();
        {
            MemoryStream params;
            plan.PrintParams(params.File());
            outcome.params = params.Text();
            MemoryStream notes;
            plan.PrintNotes(notes.File());
            outcome.notes = notes.Text();
        }
        // The inner try is here because explaining a refusal needs the plan, the encoder and the
        // message, which are out of scope in the outer handlers.
        try {
            const EncodedImage image = encoder.Encode(plan.Records(), message);
            const PMPImageBuffer &buffer = image.Buffer();
            const RasterView view{buffer.data, buffer.width, buffer.height};
            // Thrown before the pixels are copied, so a blank image leaves the outcome's image
            // empty.
            if (const std::optional<std::string> blank = plan.BlankImageRefusal(view.AllBackground()))
                throw ToolError(*blank);
            outcome.image.width = buffer.width;
            outcome.image.height = buffer.height;
            // The buffer is reached through image, which ends with this block, so the outcome
            // takes its own copy.
            outcome.image.bits.assign(buffer.data, buffer.data + buffer.size);
            outcome.kind = PreviewOutcome::Kind::Image;
        } catch (const EncodeFailure &e) {
            outcome.kind = PreviewOutcome::Kind::Refused;
            outcome.status = e.Status();
            outcome.statusName = StatusName(e.Status());
            outcome.text = plan.ExplainFailure(
                e.Status(), true, FailureContextFor(encoder, plan, options.settings.ecc, e.Status(), message));
        }
    } catch (const UsageError &e) {
        outcome.kind = PreviewOutcome::Kind::Usage;
        outcome.text = e.what();
    } catch (const std::exception &e) {
        outcome.kind = PreviewOutcome::Kind::Error;
        outcome.text = e.what();
    }
    return outcome;
}

std::vector<uint8_t> PreviewFile(const PreviewFileRequest &request) {
    CheckRaster(request.image);
    if (request.image.width == 0 || request.image.height == 0)
        throw ToolError("there is no image to write");
    const std::optional<ImageFormat> format = FormatFromName(request.format);
    if (!format)
        throw ToolError("no such format: " + request.format);
    // OutputStream writes to a descriptor, hence a real file. Declared before out, it is destroyed
    // after it, so the descriptor is still open while the stream goes away.
    const ScratchFile scratch;
    OutputStream out(scratch.Fd(), FormatName(*format));
    WriteImage(out, *format, request.image.View(), request.ppi);
    // Contents reads through the descriptor, so bytes still held by the stream would be missing
    // without this flush.
    out.Flush();
    return scratch.Contents();
}

void CheckRaster(const Raster &image) {
    // The row size is worked out just when neither side is negative, and the product is taken in
    // 64 bits so that it cannot wrap to a small number.
    const bool fits = image.width >= 0 && image.height >= 0 &&
                      image.bits.size() == uint64_t{image.View().RowBytes()} * static_cast<uint64_t>(image.height);
    if (!fits)
        throw ToolError("the image's bits are not its " + std::to_string(image.width) + " by " +
                        std::to_string(image.height) + " pixels");
}

// Reads default-constructed settings, so a changed default follows through by itself. The row
// height goes through RowHeightOf instead of being read from the field, and the gain is the X one.
PreviewDefaults ToolDefaults() {
    const SymbolSettings symbol;
    const GradeRequest grade;
    PreviewDefaults d;
    d.resolution = symbol.resolution;
    d.moduleWidth = symbol.moduleWidth;
    d.rowHeight = RowHeightOf(symbol);
    d.ecc = symbol.ecc;
    d.printGain = grade.print.gainX.value;
    d.printBlur = grade.print.rest.blur;
    d.printInk = grade.print.rest.ink;
    d.printPaper = grade.print.rest.paper;
    d.maxMessageBytes = static_cast<uint32_t>(kMaxInputBytes);
    return d;
}
