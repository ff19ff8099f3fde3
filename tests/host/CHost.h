#ifndef PDF417_TESTS_CHOST_H
#define PDF417_TESTS_CHOST_H

/* A host written in C, built in the C dialect of MSVC without /std:c11 and,
 * on 32-bit Windows, with __stdcall as its default convention (-mrtd, like
 * /Gz): the public header has to hold up there too. */

#include "zephrin_pmp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Encodes the message once, general scheme at 300 pixels per inch, level 2,
 * both sizes open, and copies up to capacity image bytes into pixels.
 * Returns the status of PMPEncode, or -1 if there is no entry table. */
int32_t PMP_CALL CHostEncode(GetZephrinPMPInterfaceFn get, const char *message, unsigned char *pixels,
                             uint32_t capacity, int32_t *width, int32_t *height, uint32_t *size);

#ifdef __cplusplus
}
#endif

#endif
