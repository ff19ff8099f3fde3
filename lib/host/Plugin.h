#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ParamRecord.h"
#include "zephrin_pmp.h"

// The plug-in as a host holds it: the loaded library and its entry table.
class PluginLibrary {
public:
    // The given path, or the plug-in beside this program, installed, or in the build tree.  Throws ToolError.
    explicit PluginLibrary(const std::optional<std::string> &path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;

    const ZephrinPMPInterface &Table() const { return table; }
    const std::string &Path() const { return path; }

private:
    void *handle = nullptr;
    std::string path;
    ZephrinPMPInterface table{};
};

// One identity string through the copy protocol: ask for the size, then copy.
std::string QueryString(PMPStringQueryFn query);

// The plug-in's world, alive for the scope.
class PluginWorld {
public:
    explicit PluginWorld(const PluginLibrary &plugin);
    ~PluginWorld();
    PluginWorld(const PluginWorld &) = delete;
    PluginWorld &operator=(const PluginWorld &) = delete;

private:
    const ZephrinPMPInterface &table;
};

// An image that the plug-in made; given back to it on destruction.
class EncodedImage {
public:
    EncodedImage(const ZephrinPMPInterface &table, PMPObject *encoder, const PMPImageBuffer &image)
        : table(&table), encoder(encoder), image(image) {}
    ~EncodedImage();
    EncodedImage(EncodedImage &&other) noexcept;
    EncodedImage &operator=(EncodedImage &&) = delete;
    EncodedImage(const EncodedImage &) = delete;
    EncodedImage &operator=(const EncodedImage &) = delete;

    const PMPImageBuffer &Buffer() const { return image; }

private:
    const ZephrinPMPInterface *table;
    PMPObject *encoder;
    PMPImageBuffer image;
};

// The failure of one encode, with the plug-in's status.
class EncodeFailure : public std::exception {
public:
    explicit EncodeFailure(int32_t status) : status(status) {}
    const char *what() const noexcept override { return "encode failed"; }
    int32_t Status() const { return status; }

private:
    int32_t status;
};

// An encoder object with its host wrapper; one serves any number of encodes.
class PluginEncoder {
public:
    explicit PluginEncoder(const PluginLibrary &plugin) : PluginEncoder(plugin.Table()) {}
    // Of an entry table the host holds some other way, as a module that links the plug-in in.
    explicit PluginEncoder(const ZephrinPMPInterface &table);
    ~PluginEncoder();
    PluginEncoder(const PluginEncoder &) = delete;
    PluginEncoder &operator=(const PluginEncoder &) = delete;

    // Throws EncodeFailure for a non-zero status.
    EncodedImage Encode(const std::vector<PMPGenParam> &records, const std::string &message) const;

private:
    const ZephrinPMPInterface &table;
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
};
