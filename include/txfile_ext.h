/* txfile extensions: calls beyond the classic exports of txfile.h. Each is marked as an
 * extension in the docs; none changes what an export, set number or flag of txfile.h
 * does. Extension character sets are numbered from 100 up.
 *
 * Calls are lower-case txfile_ names, as in txfile_host.h. Sections below are grouped by
 * concern; keep each concern's calls together. */
#ifndef TXFILE_EXT_H
#define TXFILE_EXT_H

#include <stddef.h>
#include <stdint.h>

#include "txfile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Character-set registry ---------------------------------------------------- */

/* ---- Unicode sets and strict translation --------------------------------------- */

/* UTF-8, an extension set: it goes on either side of TXFILESETCHARSETFLAGS. Set 47 (the
 * Unicode text of txfile.h, UTF-16LE) converts for real in a translating file too. A set
 * reaches them through its Unicode table (single-byte sets) or its code page's mapping
 * (51, 59, 61, 62); a Japanese host code is sent from UTF-8 through Shift-JIS, and a
 * received one stored as UTF-8 through Shift-JIS. A leading byte-order mark of a Unicode
 * source is dropped. */
#define TXFILE_CHARSET_UTF8 100

/* Options of a translating file, given after TXFILESETCHARSETFLAGS (which clears them). */
#define TXFILE_XLAT_STRICT 0x0001 /* a fallback, the default byte or malformed input fails \
                                     the read or write with error 9 */
#define TXFILE_XLAT_BOM 0x0002    /* a Unicode target starts with a byte-order mark */
#define TXFILE_XLAT_COUNT 0x0004  /* count fallbacks on a plain table translation too */

/* 0, 11 for a handle without a translation, 10 when the local heap is exhausted. */
TXFILE_API int16_t txfile_set_xlat_options(uint16_t hFile, uint16_t options);

/* Kinds of a strict failure. */
#define TXFILE_XLAT_UNMAPPABLE 1 /* a character the target lacks (or a byte without one) */
#define TXFILE_XLAT_MALFORMED 2  /* malformed input: the bytes are in `bytes` */

typedef struct txfile_xlat_report {
    uint32_t fallbacks; /* characters that reached the target by a fallback or the
                           default byte (or U+FFFD), malformed sequences among them */
    uint32_t malformed; /* malformed input sequences */
    uint32_t taken;     /* bytes the translation has taken in */
    uint16_t failed;    /* 0, or the kind of the strict failure */
    uint32_t offset;    /* the failure's byte offset among the bytes taken in */
    uint32_t character; /* the character of an unmappable failure */
    uint8_t bytes[4];   /* the bytes of a malformed failure */
    uint16_t byteCount;
} txfile_xlat_report;

/* Fills *report for a translating file; 1, or 0 when the handle has no translation. */
TXFILE_API int16_t txfile_get_xlat_report(uint16_t hFile, txfile_xlat_report *report);

/* ---- Text detection ------------------------------------------------------------ */

/* ---- Staged (atomic) whole-file writes ----------------------------------------- */

/* ---- Compressed stream status -------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* TXFILE_EXT_H */
