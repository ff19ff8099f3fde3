/* A host of the installed plug-in: loads it from PDF417_PLUGIN_PATH (from the
 * CMake package or from pkg-config), encodes one message with the general
 * scheme's defaults at 300 pixels per inch and checks the image it gets:
 * record fields, the quiet zone and the start pattern of every row. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "zephrin_pmp.h"

#ifndef PDF417_PLUGIN_PATH
#error "PDF417_PLUGIN_PATH names the plug-in to load"
#endif

/* The general scheme's default module is 4 x 8 pixels at 300 ppi. */
enum { kModule = 4, kQuietModules = 2, kStartBarModules = 8 };

/* Prints the reason and yields 1, so a check can return it as its own result and main can pass the
   same value on as the exit status. */
static int Fail(const char *what) {
    fprintf(stderr, "install_host: %s\n", what);
    return 1;
}

/* 1 for background, 0 for bar: a set bit is background. */
static int Pixel(const PMPImageBuffer *image, int x, int y) {
    /* Rows are padded to whole bytes and the leftmost pixel is the top bit. At x = 10 the byte is
       number 1 of its row and the shift is 7 - 2 = 5. Callers keep x and y inside the image, as no
       bound is tested here. */
    const int rowBytes = (image->width + 7) / 8;
    return (image->data[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
}

static int CheckImage(const PMPImageBuffer *image) {
    /* These tests come first because the later ones divide the width and read through data. */
    if (image->data == NULL || image->width <= 0 || image->height <= 0)
        return Fail("empty image");
    if (image->size != (uint32_t)((image->width + 7) / 8 * image->height))
        return Fail("size is not row bytes times height");
    if (image->attribute1 != 1 || image->attribute2 != 0)
        return Fail("attributes are not 1 and 0");
    /* A row is 17 modules per column plus 69, between quiet zones of 2. */
    const int modules = image->width / kModule - 2 * kQuietModules;
    /* The smallest width accepted is (69 + 17 + 4) * 4 = 360 pixels, which gives 86 modules. The
       remainder test is needed because the division truncates: 361 pixels would give 86 too. */
    if (image->width % kModule != 0 || modules < 69 + 17 || (modules - 69) % 17 != 0)
        return Fail("the width is not that of a whole symbol");
    const int quiet = kQuietModules * kModule;
    if (image->height <= 2 * quiet)
        return Fail("no room for symbol rows");
    /* One pass covers both zones: y = 0 tests the first and the last line, y = 7 the eighth from
       either end. */
    for (int y = 0; y < quiet; ++y)
        for (int x = 0; x < image->width; ++x)
            if (!Pixel(image, x, y) || !Pixel(image, x, image->height - 1 - y))
                return Fail("a bar in the top or bottom quiet zone");
    int rows = 0;
    for (int y = quiet; y < image->height - quiet; ++y) {
        for (int x = 0; x < quiet; ++x)
            if (!Pixel(image, x, y))
                return Fail("a bar in the left quiet zone");
        /* With a quiet zone of 8 pixels the bar covers x = 8 to 39, and x = 40 must be background
           again. */
        for (int x = quiet; x < quiet + kStartBarModules * kModule; ++x)
            if (Pixel(image, x, y))
                return Fail("a row without the start pattern's wide bar");
        if (!Pixel(image, quiet + kStartBarModules * kModule, y))
            return Fail("the start pattern's bar is too wide");
        ++rows;
    }
    return rows > 0 ? 0 : Fail("no symbol rows");
}

/* Clearing the record first leaves the reserved words and length at zero. The name is copied
   without a bound, so it must fit the field with its terminator. */
static void SetDouble(PMPGenParam *record, const char *name, double value) {
    memset(record, 0, sizeof *record);
    strcpy(record->name, name);
    record->type = PMP_TYPE_DOUBLE;
    record->value.doubleValue = value;
}

int main(void) {
    void *lib = dlopen(PDF417_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL)
        return Fail(dlerror());
    /* ISO C defines no conversion from an object pointer to a function pointer, so the symbol is
       stored through a void ** view of the variable. */
    GetZephrinPMPInterfaceFn get;
    *(void **)&get = dlsym(lib, "GetZephrinPMPInterface");
    ZephrinPMPInterface pmp;
    if (get == NULL || !get(PMP_INTERFACE_VERSION, 0, &pmp))
        return Fail("no entry table");

    char version[16];
    uint32_t length = 0;
    if (pmp.PMPCreateWorld(NULL) != PMP_SUCCESS || pmp.PMPGetVersion(version, sizeof version, &length) != PMP_SUCCESS ||
        strcmp(version, "1.0.0.0") != 0)
        return Fail("the world does not answer version 1.0.0.0");

    PMPObject *encoder = NULL;
    PMPHost *wrapper = NULL;
    if (pmp.PMPCreateObject(NULL, PMP_OBJECT_TYPE_ENCODER, &encoder, &wrapper) != PMP_SUCCESS)
        return Fail("no encoder");
    PMPGenParam params[3];
    SetDouble(&params[0], "Resolution", 300.0);
    SetDouble(&params[1], "Width", 0.0);
    SetDouble(&params[2], "Height", 0.0);
    const char *text = "Hello from an installed host, 0123456789";
    /* The record borrows the text, whose terminator is not counted in the length. */
    const PMPMessageBuffer message = {(const unsigned char *)text, (uint32_t)strlen(text)};
    PMPImageBuffer image;
    memset(&image, 0, sizeof image);
    const int32_t status = pmp.PMPEncode(encoder, params, 3, &message, &image);
    if (status != PMP_SUCCESS) {
        fprintf(stderr, "install_host: encode status %d\n", (int)status);
        return 1;
    }
    /* The verdict is kept until the end, so that a bad image is still released like a good one. */
    const int bad = CheckImage(&image);
    printf("install_host: %s: %d x %d pixels, %u bytes\n", PDF417_PLUGIN_PATH, (int)image.width, (int)image.height,
           (unsigned)image.size);
    /* The image goes back through the encoder that made it, so it is freed first. The library is
       closed last because the entries of pmp point into it. */
    pmp.PMPFreeImage(encoder, &image);
    pmp.PMPDestroyObject(encoder, wrapper);
    pmp.PMPDestroyWorld();
    dlclose(lib);
    return bad;
}
