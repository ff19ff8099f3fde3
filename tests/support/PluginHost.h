#pragma once

// What a host does to use the plug-in: load it, fetch the entry table, build
// parameter records, encode and free.  Shared by the tests that go through the
// real shared library.

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "level/LevelSwitch.h"
#include "support/BesideThisProgram.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "zephrin_pmp.h"

namespace testhost {

// The platform's loader: LoadLibrary on Windows, dlopen elsewhere.
namespace loader {
#if defined(_WIN32)
using Handle = HMODULE;

inline Handle Open(const char *path) {
    const std::string full = testsupport::BesideThisProgram(path);
    const Handle handle = LoadLibraryA(full.c_str());
    if (handle == nullptr)
        throw std::runtime_error("LoadLibraryA(" + full + ") failed, error " + std::to_string(GetLastError()));
    return handle;
}

// FARPROC passes through the generic function pointer type, the one cast
// between function types that GCC does not warn about.
inline void (*Symbol(Handle handle, const char *name))() {
    return reinterpret_cast<void (*)()>(GetProcAddress(handle, name));
}

inline void Close(Handle handle) { FreeLibrary(handle); }
#else
using Handle = void *;

inline Handle Open(const char *path) {
    const Handle handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
    return handle;
}

inline void (*Symbol(Handle handle, const char *name))() { return reinterpret_cast<void (*)()>(dlsym(handle, name)); }

inline void Close(Handle handle) { dlclose(handle); }
#endif

inline GetZephrinPMPInterfaceFn Entry(Handle handle) {
    return reinterpret_cast<GetZephrinPMPInterfaceFn>(Symbol(handle, "GetZephrinPMPInterface"));
}
} // namespace loader

// The plug-in the tests load by default and the processor level they ask it
// to run at (-1: as it chooses), set by a test program's main: a level needs
// the test build with the level switch.
struct PluginChoice {
    std::string path = PDF417_PLUGIN_PATH;
    int32_t level = -1;
};

inline PluginChoice &Choice() {
    static PluginChoice choice;
    return choice;
}

class Plugin {
public:
    // The chosen plug-in at the chosen level.
    Plugin() : Plugin(Choice().path.c_str()) {
        if (Choice().level < 0)
            return;
        const auto lower = Export<PDF417LowerCpuLevelFn>(levelswitch::kLower);
        const int32_t level = lower == nullptr ? -1 : lower(Choice().level);
        if (level != Choice().level) {
            loader::Close(handle);
            throw std::runtime_error(Choice().path + " runs at level " + std::to_string(level) + ", not " +
                                     std::to_string(Choice().level));
        }
    }
    explicit Plugin(const char *path) : handle(loader::Open(path)) {
        entry = loader::Entry(handle);
        if (entry == nullptr || !entry(PMP_INTERFACE_VERSION, 0, &table)) {
            loader::Close(handle);
            throw std::runtime_error("no entry table");
        }
    }
    ~Plugin() { loader::Close(handle); }
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

    const ZephrinPMPInterface &Table() const { return table; }
    GetZephrinPMPInterfaceFn Entry() const { return entry; }
    // Another export, or null; only test builds of the plug-in have any.
    template <typename Fn> Fn Export(const char *name) const {
        return reinterpret_cast<Fn>(loader::Symbol(handle, name));
    }

private:
    loader::Handle handle;
    GetZephrinPMPInterfaceFn entry = nullptr;
    ZephrinPMPInterface table{};
};

// A process-wide plug-in, loaded on first use.
inline Plugin &SharedPlugin() {
    static Plugin plugin;
    return plugin;
}

// A run of host records; owns the byte strings that PMP_TYPE_BYTES records point to.
class Records {
public:
    Records() = default;
    Records(const Records &) = delete;
    Records &operator=(const Records &) = delete;

    Records &Double(const std::string &name, double v) {
        PMPGenParam &r = Add(name, PMP_TYPE_DOUBLE);
        r.value.doubleValue = v;
        return *this;
    }
    Records &Int(const std::string &name, int32_t v) {
        PMPGenParam &r = Add(name, PMP_TYPE_INT);
        r.value.intValue = v;
        return *this;
    }
    Records &UInt(const std::string &name, uint32_t v) {
        PMPGenParam &r = Add(name, PMP_TYPE_UINT);
        r.value.uintValue = v;
        return *this;
    }
    Records &Short(const std::string &name, uint16_t v) {
        PMPGenParam &r = Add(name, PMP_TYPE_SHORT);
        r.value.shortValue = v;
        return *this;
    }
    Records &Text(const std::string &name, const std::string &v) {
        strings.push_back(new std::string(v));
        PMPGenParam &r = Add(name, PMP_TYPE_BYTES);
        r.length = static_cast<uint32_t>(v.size());
        r.value.bytesValue = reinterpret_cast<const unsigned char *>(strings.back()->data());
        return *this;
    }
    Records &Raw(const PMPGenParam &record) {
        records.push_back(record);
        return *this;
    }
    ~Records() {
        for (auto *s : strings)
            delete s;
    }

    const PMPGenParam *Data() const { return records.empty() ? nullptr : records.data(); }
    uint32_t Count() const { return static_cast<uint32_t>(records.size()); }
    std::vector<PMPGenParam> &All() { return records; }

private:
    PMPGenParam &Add(const std::string &name, int32_t type) {
        PMPGenParam r;
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.name, name.c_str(), sizeof r.name - 1);
        r.type = type;
        records.push_back(r);
        return records.back();
    }

    std::vector<PMPGenParam> records;
    std::vector<std::string *> strings;
};

struct Encoded {
    int32_t status = -1;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<unsigned char> pixels;
};

// One encode on a live encoder; the image is copied out and freed.  A free
// that fails shows as status -1.
inline Encoded EncodeOn(const ZephrinPMPInterface &t, PMPObject *encoder, const Records &records,
                        const std::string &message) {
    const PMPMessageBuffer msg{reinterpret_cast<const unsigned char *>(message.data()),
                               static_cast<uint32_t>(message.size())};
    PMPImageBuffer image{};
    Encoded out;
    out.status = t.PMPEncode(encoder, records.Data(), records.Count(), &msg, &image);
    if (out.status == PMP_SUCCESS) {
        out.width = image.width;
        out.height = image.height;
        out.pixels.assign(image.data, image.data + image.size);
        if (t.PMPFreeImage(encoder, &image) != PMP_SUCCESS)
            out.status = -1;
    }
    return out;
}

// One encoder made, used once and destroyed.
inline Encoded Encode(const Records &records, const std::string &message, Plugin &plugin = SharedPlugin()) {
    const ZephrinPMPInterface &t = plugin.Table();
    PMPObject *object = nullptr;
    PMPHost *host = nullptr;
    if (t.PMPCreateObject(nullptr, PMP_OBJECT_TYPE_ENCODER, &object, &host) != PMP_SUCCESS)
        throw std::runtime_error("PMPCreateObject failed");
    Encoded out = EncodeOn(t, object, records, message);
    t.PMPDestroyObject(object, host);
    return out;
}

// Pixel (x, y) of a packed image: true for bar.
inline bool IsBar(const Encoded &e, int x, int y) {
    const int rowBytes = (e.width + 7) / 8;
    return (e.pixels[static_cast<size_t>(rowBytes) * y + x / 8] & (0x80 >> (x % 8))) == 0;
}

} // namespace testhost
