/*
 * Loads the plug-in library, fetches its entry table, and wraps the world, the encoder and each
 * returned image so that their destructors give them back through the table. Lifetimes must nest:
 * the wrappers keep a reference or pointer to the table, so its owner has to outlive them, and an
 * encoder has to outlive its images, because freeing an image passes the encoder's object.
 */
#include "Plugin.h"

#include <cstdint>
#include <limits>

#include "SharedLibrary.h"
#include "StatusText.h"
#include "ToolErrors.h"

namespace {

// The loader's reason without the file name it may begin with, which the
// caller says once.
std::string WithoutPath(const std::string &path, const std::string &why) {
    const std::string named = path + ": ";
    // A reason shorter than the prefix compares unequal and is kept whole.
    return why.compare(0, named.size(), named) == 0 ? why.substr(named.size()) : why;
}

} // namespace

PluginLibrary::PluginLibrary(const std::optional<std::string> &requested) {
    std::vector<std::string> candidates;
    if (requested) {
        candidates.push_back(RequestedPluginPath(*requested));
    } else {
        candidates = DefaultPluginPaths();
    }
    std::string tried;
    for (const std::string &candidate : candidates) {
        // Only default paths are skipped when absent; a requested path goes to the loader, whose
        // own reason is then reported.
        if (!requested && !PluginFileExists(candidate)) {
            tried += "\n  " + candidate + ": no such file";
            continue;
        }
        std::string why;
        handle = OpenSharedLibrary(candidate, why);
        if (handle != nullptr) {
            path = candidate;
            break;
        }
        tried.append("\n  ").append(candidate).append(": ").append(WithoutPath(candidate, why));
    }
    // A requested path leaves exactly one entry in tried, and substr(3) drops its leading line
    // break and two spaces.
    if (handle == nullptr && requested)
        throw ToolError("cannot load the plug-in " + tried.substr(3));
    if (handle == nullptr)
        throw ToolError("cannot load the plug-in; tried:" + tried +
                        "\n  (build it, or give its path with --plugin PATH)");

    // From here a failure must close the library by hand, since the destructor does not run when
    // the constructor throws.
    const GetZephrinPMPInterfaceFn entry = FindPluginEntry(handle);
    if (entry == nullptr) {
        CloseSharedLibrary(handle);
        throw ToolError(path + " is not a PMP plug-in: it has no GetZephrinPMPInterface");
    }
    if (!entry(PMP_INTERFACE_VERSION, 0, &table)) {
        CloseSharedLibrary(handle);
        throw ToolError(path + " does not speak interface version " + std::to_string(PMP_INTERFACE_VERSION));
    }
}

PluginLibrary::~PluginLibrary() { CloseSharedLibrary(handle); }

// The counts include the terminating zero, so a written count of 5 gives 4 characters. A count of
// 0 is refused, as written - 1 would wrap around.
std::string QueryString(PMPStringQueryFn query) {
    uint32_t needed = 0;
    if (query(nullptr, 0, &needed) != PMP_SUCCESS || needed == 0)
        throw ToolError("the plug-in does not answer an identity query");
    std::vector<char> buffer(needed);
    uint32_t written = 0;
    const int32_t status = query(buffer.data(), needed, &written);
    if (status != PMP_SUCCESS || written == 0 || written > needed)
        throw ToolError("identity query failed: " + DescribeStatus(status));
    return std::string(buffer.data(), written - 1);
}

PluginWorld::PluginWorld(const PluginLibrary &plugin) : table(plugin.Table()) {
    const int32_t status = table.PMPCreateWorld(nullptr);
    if (status != PMP_SUCCESS)
        throw ToolError("the plug-in could not create its world: " + DescribeStatus(status));
}

PluginWorld::~PluginWorld() { table.PMPDestroyWorld(); }

// Null data marks an image that was moved from, or one that the plug-in never filled.
EncodedImage::~EncodedImage() {
    if (image.data != nullptr)
        table->PMPFreeImage(encoder, &image);
}

EncodedImage::EncodedImage(EncodedImage &&other) noexcept
    : table(other.table), encoder(other.encoder), image(other.image) {
    // Without this both objects would free the same image.
    other.image.data = nullptr;
}

PluginEncoder::PluginEncoder(const ZephrinPMPInterface &table) : table(table) {
    const int32_t status = table.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host);
    if (status != PMP_SUCCESS)
        throw ToolError("the plug-in could not create an encoder: " + DescribeStatus(status));
}

PluginEncoder::~PluginEncoder() { table.PMPDestroyObject(object, host); }

EncodedImage PluginEncoder::Encode(const std::vector<PMPGenParam> &records, const std::string &message) const {
    if (message.size() > std::numeric_limits<uint32_t>::max())
        throw ToolError("the message is longer than a host can hand over (4 GiB)");
    const PMPMessageBuffer buffer{reinterpret_cast<const unsigned char *>(message.data()),
                                  static_cast<uint32_t>(message.size())};
    PMPImageBuffer image{};
    const int32_t status = table.PMPEncode(object, records.empty() ? nullptr : records.data(),
                                           static_cast<uint32_t>(records.size()), &buffer, &image);
    if (status != PMP_SUCCESS)
        throw EncodeFailure(status);
    // Ownership is taken before the checks, so that the throw below still gives the image back.
    EncodedImage owned(table, object, image);
    // Rows hold one bit per pixel, rounded up to whole bytes: a width of 10 gives (10 + 7) / 8 = 2
    // bytes, so 10 x 3 pixels must come as 6 bytes. The 64-bit type keeps the sum and the product
    // from overflowing.
    const int64_t rowBytes = (static_cast<int64_t>(image.width) + 7) / 8;
    if (image.data == nullptr || image.width < 1 || image.height < 1 ||
        static_cast<int64_t>(image.size) != rowBytes * image.height)
        throw ToolError("the plug-in returned an image record that does not add up (" + std::to_string(image.width) +
                        " x " + std::to_string(image.height) + ", " + std::to_string(image.size) + " bytes)");
    return owned;
}
