/*
 * Public interface of the Orvane PDF417 barcode plug-in.
 *
 * A host loads the plug-in at run time, looks up GetZephrinPMPInterface,
 * calls it with PMP_INTERFACE_VERSION and receives a table of thirteen entry
 * points.  Everything that crosses the boundary is declared here: the entry
 * table, the records of an encode call and the status numbers.  The header is
 * plain C and can be included on its own by C and C++ hosts (GCC, Clang,
 * MinGW, MSVC 2013 and later; C89 or later, C++98 or later).
 *
 * On Windows the plug-in is orvane_pdf417.dll, which needs only system DLLs.
 * The host loads it at run time, by its full path, and looks the export up:
 *
 *     HMODULE dll = LoadLibraryW(L"C:\\Program Files\\MyHost\\orvane_pdf417.dll");
 *     GetZephrinPMPInterfaceFn get = (GetZephrinPMPInterfaceFn)
 *         (void (*)(void))GetProcAddress(dll, "GetZephrinPMPInterface");
 *     ZephrinPMPInterface table;
 *     if (get != NULL && get(PMP_INTERFACE_VERSION, 0, &table)) ...
 *
 * It calls the entry points through the table only, never the declaration of
 * GetZephrinPMPInterface below, so the __declspec(dllimport) on that
 * declaration costs it nothing.  The export has its plain, undecorated name on
 * both 32- and 64-bit Windows.  On Linux the same is done with dlopen and
 * dlsym.
 */
#ifndef ZEPHRIN_PMP_H
#define ZEPHRIN_PMP_H

#include <stdint.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Calling convention of the export and of every entry point.  On 32-bit
 * Windows it is __cdecl: the export keeps its plain name with MinGW and MSVC
 * alike (__stdcall would decorate it as GetZephrinPMPInterface@12), and
 * spelling it out keeps a host built with /Gz or -mrtd calling correctly.
 * Elsewhere the platform's only C convention applies. */
#if defined(_WIN32) && !defined(_WIN64)
#define PMP_CALL __cdecl
#else
#define PMP_CALL
#endif

/* The host never defines PMP_BUILDING_PLUGIN; the plug-in's own build does. */
#if defined(_WIN32)
#if defined(PMP_BUILDING_PLUGIN)
#define PMP_EXPORT __declspec(dllexport)
#else
#define PMP_EXPORT __declspec(dllimport)
#endif
#elif defined(PMP_BUILDING_PLUGIN)
#define PMP_EXPORT __attribute__((visibility("default")))
#else
#define PMP_EXPORT
#endif

/* The only interface version the plug-in accepts (0x7000, "7.0.0.0"). */
#define PMP_INTERFACE_VERSION 28672u

/* Object type code of the encoder: the characters 'e' 'n' 'c' 'd', the first
 * in the most significant byte. */
#define PMP_OBJECT_TYPE_ENCODER 0x656E6364u

/* Host status numbers.  2 to 6 and 11 are never returned. */
enum {
    PMP_SUCCESS = 0,
    PMP_CREATE_FAILED = 1,
    PMP_INVALID_ARGUMENT = 7,
    PMP_ENCODER_UNKNOWN = 8,
    PMP_ENCODER_MESSAGE_TOO_BIG = 9,
    PMP_ENCODER_IMAGE_TOO_SMALL = 10,
    PMP_ENCODER_TOO_MANY_ROWS = 12,
    PMP_ENCODER_TOO_MANY_COLS = 13,
    PMP_ENCODER_SYMBOL_TOO_BIG = 14,
    PMP_ENCODER_RESOLUTION = 15,
    PMP_ENCODER_ECC = 16,
    PMP_ENCODER_WIDTH = 17,
    PMP_ENCODER_HEIGHT = 18,
    PMP_ENCODER_XSYMWIDTH = 19,
    PMP_ENCODER_XSYMHEIGHT = 20,
    PMP_ENCODER_NCODEWORDROW = 21,
    PMP_ENCODER_NCODEWORDCOL = 22,
    PMP_UNEXPECTED = 23
};

/* Type tags of PMPGenParam. */
enum {
    PMP_TYPE_SHORT = 2,  /* 16-bit integer, read as unsigned */
    PMP_TYPE_INT = 3,    /* signed 32-bit integer */
    PMP_TYPE_UINT = 7,   /* 32-bit integer, a type distinct from PMP_TYPE_INT */
    PMP_TYPE_DOUBLE = 9, /* IEEE 754 double */
    PMP_TYPE_BYTES = 11  /* byte string: pointer in value, byte count in length */
};

#define PMP_PARAM_NAME_SIZE 256

/* The 8-byte value area of a parameter record, laid out by the type tag. */
typedef union PMPGenValue {
    uint16_t shortValue;
    int32_t intValue;
    uint32_t uintValue;
    double doubleValue;
    const unsigned char *bytesValue;
    unsigned char raw[8];
} PMPGenValue;

/* One named, typed parameter of an encode call; 280 bytes.  Records of a run
 * follow each other without gaps. */
typedef struct PMPGenParam {
    char name[PMP_PARAM_NAME_SIZE]; /* NUL-terminated, at most 255 bytes */
    int32_t type;                   /* a PMP_TYPE_ tag */
    uint32_t reserved1;
    PMPGenValue value;
    uint32_t length; /* byte count of a PMP_TYPE_BYTES value */
    uint32_t reserved2;
} PMPGenParam;

/* The message to encode: any bytes. */
typedef struct PMPMessageBuffer {
    const unsigned char *data;
    uint32_t length;
} PMPMessageBuffer;

/* The image of an encode call: rows of packed one-bit pixels, top row first,
 * each row (width + 7) / 8 bytes, leftmost pixel in the most significant
 * bit.  A set bit is background, a cleared bit is bar.  The bytes belong to
 * the plug-in and go back through PMPFreeImage. */
typedef struct PMPImageBuffer {
    unsigned char *data;
    uint32_t size; /* row bytes times height */
    int32_t width;
    int32_t height;
    int32_t attribute1; /* always 1 */
    int32_t attribute2; /* always 0 */
} PMPImageBuffer;

/* Opaque handles of the objects that the plug-in makes for the host. */
typedef struct PMPObject PMPObject;
typedef struct PMPHost PMPHost;

/* A string query: buffer (or null to ask for the size), its size in bytes,
 * and where to store the bytes written or needed, terminator included. */
typedef int32_t(PMP_CALL *PMPStringQueryFn)(char *buffer, uint32_t size, uint32_t *length);
typedef int32_t(PMP_CALL *PMPQueryLibraryStatusFn)(void);
typedef int32_t(PMP_CALL *PMPCreateWorldFn)(void *hostContext);
typedef int32_t(PMP_CALL *PMPDestroyWorldFn)(void);
typedef int32_t(PMP_CALL *PMPCreateObjectFn)(void *hostContext, uint32_t typeCode, PMPObject **object, PMPHost **host);
typedef int32_t(PMP_CALL *PMPQueryObjectStatusFn)(PMPObject *object);
typedef int32_t(PMP_CALL *PMPDestroyObjectFn)(PMPObject *object, PMPHost *host);
typedef int32_t(PMP_CALL *PMPEncodeFn)(PMPObject *encoder, const PMPGenParam *params, uint32_t count,
                                       const PMPMessageBuffer *message, PMPImageBuffer *image);
typedef int32_t(PMP_CALL *PMPFreeImageFn)(PMPObject *encoder, PMPImageBuffer *image);

/* The table that GetZephrinPMPInterface fills, in slot order. */
typedef struct ZephrinPMPInterface {
    PMPStringQueryFn PMPGetSoftwareName;           /* 0 */
    PMPQueryLibraryStatusFn PMPQueryLibraryStatus; /* 1 */
    PMPCreateWorldFn PMPCreateWorld;               /* 2 */
    PMPDestroyWorldFn PMPDestroyWorld;             /* 3 */
    PMPStringQueryFn PMPGetDisplayName;            /* 4 */
    PMPStringQueryFn PMPGetVersion;                /* 5 */
    PMPStringQueryFn PMPGetDescription;            /* 6 */
    PMPStringQueryFn PMPGetInterfaceVersion;       /* 7 */
    PMPCreateObjectFn PMPCreateObject;             /* 8 */
    PMPQueryObjectStatusFn PMPQueryObjectStatus;   /* 9 */
    PMPDestroyObjectFn PMPDestroyObject;           /* 10 */
    PMPEncodeFn PMPEncode;                         /* 11 */
    PMPFreeImageFn PMPFreeImage;                   /* 12 */
} ZephrinPMPInterface;

typedef bool(PMP_CALL *GetZephrinPMPInterfaceFn)(uint32_t version, uint32_t reserved, ZephrinPMPInterface *table);

/* Fills the table and returns true for PMP_INTERFACE_VERSION only. */
PMP_EXPORT bool PMP_CALL GetZephrinPMPInterface(uint32_t version, uint32_t reserved, ZephrinPMPInterface *table);

#ifdef __cplusplus
}
#endif

/* The record layouts are part of the contract: pin them.  C before C11 (and
 * MSVC's C without /std:c11) has no _Static_assert; an array of negative size
 * stops the build there instead. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define PMP_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define PMP_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#else
#define PMP_STATIC_ASSERT_NAME2(line) pmp_layout_check_##line
#define PMP_STATIC_ASSERT_NAME(line) PMP_STATIC_ASSERT_NAME2(line)
#define PMP_STATIC_ASSERT(cond, msg) typedef char PMP_STATIC_ASSERT_NAME(__LINE__)[(cond) ? 1 : -1]
#endif
#include <stddef.h>
PMP_STATIC_ASSERT(sizeof(PMPGenValue) == 8, "value area is 8 bytes");
PMP_STATIC_ASSERT(sizeof(PMPGenParam) == 280, "PMPGenParam is 280 bytes");
PMP_STATIC_ASSERT(offsetof(PMPGenParam, type) == 256, "type at 256");
PMP_STATIC_ASSERT(offsetof(PMPGenParam, value) == 264, "value at 264");
PMP_STATIC_ASSERT(offsetof(PMPGenParam, length) == 272, "length at 272");
PMP_STATIC_ASSERT(sizeof(ZephrinPMPInterface) == 13 * sizeof(void (*)(void)), "thirteen slots");
/* On sizeof, not on UINTPTR_MAX: MinGW's <stdint.h> hides that from C++
 * before C++11. */
#define PMP_BY_WIDTH(bits32, bits64) (sizeof(void *) == 4 ? (bits32) : (bits64))
PMP_STATIC_ASSERT(sizeof(void *) == 4 || sizeof(void *) == 8, "32- or 64-bit pointers");
PMP_STATIC_ASSERT(sizeof(PMPMessageBuffer) == PMP_BY_WIDTH(8, 16), "PMPMessageBuffer is 8 or 16 bytes");
PMP_STATIC_ASSERT(offsetof(PMPMessageBuffer, length) == PMP_BY_WIDTH(4, 8), "length at 4 or 8");
PMP_STATIC_ASSERT(sizeof(PMPImageBuffer) == PMP_BY_WIDTH(24, 32), "PMPImageBuffer is 24 or 32 bytes");
PMP_STATIC_ASSERT(offsetof(PMPImageBuffer, size) == PMP_BY_WIDTH(4, 8), "size at 4 or 8");
PMP_STATIC_ASSERT(offsetof(PMPImageBuffer, width) == PMP_BY_WIDTH(8, 12), "width at 8 or 12");
PMP_STATIC_ASSERT(offsetof(PMPImageBuffer, attribute2) == PMP_BY_WIDTH(20, 24), "attribute2 at 20 or 24");
#undef PMP_BY_WIDTH
#undef PMP_STATIC_ASSERT
#undef PMP_STATIC_ASSERT_NAME
#undef PMP_STATIC_ASSERT_NAME2

#endif /* ZEPHRIN_PMP_H */
