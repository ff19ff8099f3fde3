/*
 * Drives the function table from plain C through one whole encode: fetch the table, fill four
 * parameter records, create an encoder, encode, copy the image out and release what was made. The
 * table has to come first, since each later call goes through it.
 */
#include "host/CHost.h"

#include <string.h>

static PMPGenParam *Record(PMPGenParam *r, const char *name, int32_t type) {
    /* Zeroing first leaves length at 0 for the doubles; only the byte string gets one, set by the
       caller. */
    memset(r, 0, sizeof *r);
    strcpy(r->name, name);
    r->type = type;
    return r;
}

int32_t PMP_CALL CHostEncode(GetZephrinPMPInterfaceFn get, const char *message, unsigned char *pixels,
                             uint32_t capacity, int32_t *width, int32_t *height, uint32_t *size) {
    static const char level[] = "2";
    ZephrinPMPInterface table;
    PMPGenParam params[4];
    PMPMessageBuffer buffer;
    PMPImageBuffer image;
    PMPObject *encoder = NULL;
    PMPHost *host = NULL;
    int32_t status;

    if (!get(PMP_INTERFACE_VERSION, 0, &table))
        return -1;
    Record(&params[0], "Resolution", PMP_TYPE_DOUBLE)->value.doubleValue = 300.0;
    Record(&params[1], "Width", PMP_TYPE_DOUBLE)->value.doubleValue = 0.0;
    Record(&params[2], "Height", PMP_TYPE_DOUBLE)->value.doubleValue = 0.0;
    Record(&params[3], "errorCorrectionLevel", PMP_TYPE_BYTES)->value.bytesValue = (const unsigned char *)level;
    params[3].length = (uint32_t)strlen(level);

    status = table.PMPCreateObject(NULL, PMP_OBJECT_TYPE_ENCODER, &encoder, &host);
    if (status != PMP_SUCCESS)
        return status;
    buffer.data = (const unsigned char *)message;
    buffer.length = (uint32_t)strlen(message);
    status = table.PMPEncode(encoder, params, 4, &buffer, &image);
    if (status == PMP_SUCCESS) {
        *width = image.width;
        *height = image.height;
        *size = image.size;
        /* The copy stops at capacity while size keeps the full byte count, so a caller can tell a
           cut image. */
        memcpy(pixels, image.data, image.size < capacity ? image.size : capacity);
        table.PMPFreeImage(encoder, &image);
    }
    table.PMPDestroyObject(encoder, host);
    return status;
}
