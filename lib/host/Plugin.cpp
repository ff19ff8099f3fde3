#include "Plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <limits>

#include "StatusText.h"
#include "ToolErrors.h"

#ifndef PDF417_PLUGIN_FILE
#define PDF417_PLUGIN_FILE "liborvane_pdf417.so"
#endif
// Where an install puts the plug-in, relative to the program's folder.
#ifndef PDF417_PLUGIN_INSTALL_RELATIVE_DIR
#define PDF417_PLUGIN_INSTALL_RELATIVE_DIR "../lib/orvane-pdf417"
#endif

namespace {

std::string ExecutableDirectory() {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    const std::string exe(buffer.data(), static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// Beside the program, then where an install puts it, wherever the installed
// tree has been moved, then the build tree's top level, where the plug-in is
// built for a program in <build>/tools.
std::vector<std::string> DefaultCandidates() {
    const std::string dir = ExecutableDirectory();
    if (dir.empty())
        return {};
    return {dir + "/" PDF417_PLUGIN_FILE, dir + "/" PDF417_PLUGIN_INSTALL_RELATIVE_DIR "/" PDF417_PLUGIN_FILE,
            dir + "/../" PDF417_PLUGIN_FILE};
}

// The loader's reason without the file name it begins with, which the
// caller says once.
std::string LoadFailure(const std::string &path, const char *why) {
    const std::string reason = why != nullptr ? why : "cannot be loaded";
    const std::string named = path + ": ";
    return reason.compare(0, named.size(), named) == 0 ? reason.substr(named.size()) : reason;
}

} // namespace

PluginLibrary::PluginLibrary(const std::optional<std::string> &requested) {
    std::vector<std::string> candidates;
    if (requested) {
        // A bare name would make dlopen search the library path; a user means a file.
        candidates.push_back(requested->find('/') == std::string::npos ? "./" + *requested : *requested);
    } else {
        candidates = DefaultCandidates();
    }
    std::string tried;
    for (const std::string &candidate : candidates) {
        if (!requested && access(candidate.c_str(), F_OK) != 0) {
            tried += "\n  " + candidate + ": no such file";
            continue;
        }
        handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr) {
            path = candidate;
            break;
        }
        tried += "\n  " + candidate + ": " + LoadFailure(candidate, dlerror());
    }
    if (handle == nullptr && requested)
        throw ToolError("cannot load the plug-in " + tried.substr(3));
    if (handle == nullptr)
        throw ToolError("cannot load the plug-in; tried:" + tried +
                        "\n  (build it, or give its path with --plugin PATH)");

    const auto entry = reinterpret_cast<GetZephrinPMPInterfaceFn>(dlsym(handle, "GetZephrinPMPInterface"));
    if (entry == nullptr) {
        dlclose(handle);
        throw ToolError(path + " is not a PMP plug-in: it has no GetZephrinPMPInterface");
    }
    if (!entry(PMP_INTERFACE_VERSION, 0, &table)) {
        dlclose(handle);
        throw ToolError(path + " does not speak interface version " + std::to_string(PMP_INTERFACE_VERSION));
    }
}

PluginLibrary::~PluginLibrary() { dlclose(handle); }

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

EncodedImage::~EncodedImage() {
    if (image.data != nullptr)
        table->PMPFreeImage(encoder, &image);
}

EncodedImage::EncodedImage(EncodedImage &&other) noexcept
    : table(other.table), encoder(other.encoder), image(other.image) {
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
    EncodedImage owned(table, object, image);
    const int64_t rowBytes = (static_cast<int64_t>(image.width) + 7) / 8;
    if (image.data == nullptr || image.width < 1 || image.height < 1 ||
        static_cast<int64_t>(image.size) != rowBytes * image.height)
        throw ToolError("the plug-in returned an image record that does not add up (" + std::to_string(image.width) +
                        " x " + std::to_string(image.height) + ", " + std::to_string(image.size) + " bytes)");
    return owned;
}
