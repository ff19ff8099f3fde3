/*
 * Runs one encode request from command-line flags and raw message bytes, and later writes its
 * image in a chosen format. RunPreview parses the flags, plans the parameter records, fetches the
 * plug-in's table, checks and trims the message, then encodes; failures it catches become an
 * outcome kind with a text. PreviewFile takes such an outcome and goes through a scratch file,
 * because the output stream is built on a file descriptor.
 */
#include "PreviewRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Capacity.h"
#include "ImageFiles.h"
#include "MessageInput.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plugin.h"
#include "RecordPlan.h"
#include "StatusText.h"
#include "ToolErrors.h"

namespace {

// What a RecordPlan prints to a stream, as text.
class MemoryStream {
public:
    MemoryStream() : file(open_memstream(&data, &size)) {
        if (file == nullptr)
            throw std::bad_alloc();
    }
    ~MemoryStream() {
        // Closing comes before freeing: fclose still flushes into the buffer, which open_memstream
        // leaves to the caller to free.
        if (file != nullptr)
            std::fclose(file);
        std::free(data);
    }
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    std::FILE *File() const { return file; }
    std::string Text() {
        // The stream brings data and size up to date only on a flush or close, so the copy has to
        // come after it.
        std::fflush(file);
        return std::string(data, size);
    }

private:
    // data and size must stay declared ahead of file: members are initialised in declaration
    // order, and their initialisers would otherwise overwrite what open_memstream stored through
    // the two addresses.
    char *data = nullptr;
    size_t size = 0;
    std::FILE *file;
};

// The page gives settings only; the message comes with the request.
Options ParseFlags(const std::vector<std::string> &flags) {
    // Holds pointers into the strings of flags, not copies, so those strings must stay unchanged
    // while the parser runs. With one flag the parser sees five entries: the program name, the
    // flag and the three fixed arguments.
    std::vector<const char *> argv{"pdf417-encode"};
    for (const std::string &f : flags)
        argv.push_back(f.c_str());
    // The parser asks where the message comes from and where the image goes.
    argv.insert(argv.end(), {"-i", "-", "--print-params"});
    Options o = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (o.mode != Options::Mode::Encode || o.message || o.output || o.format || o.plugin || o.verify || o.verbose ||
        o.input != "-" || o.batch || o.outputPattern || o.jobs || o.failFast)
        throw UsageError("the preview takes only symbol settings and parameter records");
    return o;
}

// A scratch file of the module's own memory file system, gone with the object.
class ScratchFile {
public:
    ScratchFile() {
        char pattern[] = "/tmp/preview-XXXXXX";
        // mkstemp replaces the six X characters in place, so pattern has to be a writable array
        // and path is taken only afterwards.
        fd = mkstemp(pattern);
        if (fd < 0)
            throw FileError("cannot make a scratch file", errno);
        path = pattern;
    }
    ~ScratchFile() {
        close(fd);
        unlink(path.c_str());
    }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    int Fd() const { return fd; }
    std::vector<uint8_t> Contents() const {
        const off_t size = lseek(fd, 0, SEEK_END);
        if (size < 0)
            throw FileError("cannot read back " + path, errno);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // pread starts at offset 0 whatever the file position, which the lseek above has left at
        // the end. A short read counts as a failure.
        if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            throw FileError("cannot read back " + path, errno);
        return bytes;
    }

private:
    int fd = -1;
    std::string path;
};

} // namespace

PreviewOutcome RunPreview(const std::vector<std::string> &flags, const std::string &rawMessage) {
    PreviewOutcome outcome;
    try {
        const Options options = ParseFlags(flags);
        const RecordPlan plan(options);
        // The plug-in is linked in: its export is called directly, as a loader's symbol would be.
        ZephrinPMPInterface table{};
        if (!GetZephrinPMPInterface(PMP_INTERFACE_VERSION, 0, &table))
            throw ToolError("the plug-in does not speak interface version " + std::to_string(PMP_INTERFACE_VERSION));
        const PluginEncoder encoder(table);
        // The limit applies to the raw bytes: a message of kMaxInputBytes + 1 bytes is refused
        // even if stripping its newline would bring it down to the limit.
        if (rawMessage.size() > kMaxInputBytes)
            throw ToolError("the message: " + InputTooLargeText() + "; " +
                            CapacityText(MeasureCapacity(encoder, plan.Level().value_or(options.settings.ecc))));
        const std::string message = options.stripNewline ? StripOneNewline(rawMessage) : rawMessage;
        if (const std::optional<std::string> refusal = plan.ShaveRefusal())
            throw ToolError(*refusal);
        outcome.ppi = plan.Resolution();
        {
            // Params and notes are filled before the encode, so an outcome that the plug-in
            // refuses still carries them.
            MemoryStream params;
            plan.PrintParams(params.File());
            outcome.params = params.Text();
            MemoryStream notes;
            plan.PrintNotes(notes.File());
            outcome.notes = notes.Text();
        }
        try {
            const EncodedImage image = encoder.Encode(plan.Records(), message);
            const PMPImageBuffer &buffer = image.Buffer();
            const RasterView view{buffer.data, buffer.width, buffer.height};
            if (const std::optional<std::string> blank = plan.BlankImageRefusal(view.AllBackground()))
                throw ToolError(*blank);
            outcome.image.width = buffer.width;
            outcome.image.height = buffer.height;
            // The buffer belongs to the plug-in, so the outcome takes its own copy. The size is
            // row bytes times height: 10 by 4 pixels take (10 + 7) / 8 = 2 bytes a row, 8 in all.
            outcome.image.bits.assign(buffer.data, buffer.data + buffer.size);
            outcome.kind = PreviewOutcome::Kind::Image;
        } catch (const EncodeFailure &e) {
            // Caught inside the outer try because the explanation needs encoder, plan and message,
            // which are gone by the time an outer handler runs.
            outcome.kind = PreviewOutcome::Kind::Refused;
            outcome.status = e.Status();
            outcome.statusName = StatusName(e.Status());
            outcome.text = plan.ExplainFailure(
                e.Status(), true, FailureContextFor(encoder, plan, options.settings.ecc, e.Status(), message.size()));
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

std::vector<uint8_t> PreviewFile(const PreviewOutcome &outcome, ImageFormat format) {
    if (outcome.kind != PreviewOutcome::Kind::Image)
        throw ToolError("there is no image to write");
    // Declared before out, so that it is destroyed after it and the descriptor stays open for as
    // long as the stream exists.
    const ScratchFile scratch;
    OutputStream out(scratch.Fd(), FormatName(format));
    WriteImage(out, format, outcome.image.View(), outcome.ppi);
    // Contents reads through the descriptor, so bytes still buffered in out would be missing
    // without this flush.
    out.Flush();
    return scratch.Contents();
}
