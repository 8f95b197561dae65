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

/* Every character set the library knows, from its one registry: the numbers that
 * TXFILESETCHARSETFLAGS and the other exports take, the names a program may show or
 * accept for them, and their kind. The strings are the library's own constants. */

enum {
    TXFILE_CHARSET_SINGLE_BYTE = 1, /* its own 256-entry Unicode table */
    TXFILE_CHARSET_DOUBLE_BYTE = 2, /* a PC or host double-byte code */
    TXFILE_CHARSET_IDENTITY = 3,    /* set 14, no translation */
    TXFILE_CHARSET_UNICODE = 4      /* a Unicode encoding form */
};

typedef struct txfile_charset {
    uint16_t id;                /* the CharSetId */
    uint16_t kind;              /* TXFILE_CHARSET_... */
    const char *kind_name;      /* "single", "double", "identity" or "unicode" */
    const char *name;           /* the canonical name (iconv's spelling where iconv has it) */
    const char *const *aliases; /* further names, ending with NULL */
    const char *description;
    uint16_t code_page;   /* its code page, 0 when none */
    uint16_t windows_set; /* the Windows set of the same script, 0 when none */
} txfile_charset;

/* How many sets there are; index 0 .. count-1 goes through them in number order. */
TXFILE_API size_t txfile_charset_count(void);
/* Fills *out with the set at `index`: 1, or 0 past the last one. */
TXFILE_API int txfile_charset_at(size_t index, txfile_charset *out);
/* Fills *out with the set numbered `id`: 1, or 0 when no set has that number. */
TXFILE_API int txfile_charset_find(uint16_t id, txfile_charset *out);
/* The number of the set a text names: a name or alias (without regard to case) or the
 * decimal number of a known set; 0 when it names none (0 is never a set). */
TXFILE_API uint16_t txfile_charset_parse(const char *text);

/* ---- Unicode sets and strict translation --------------------------------------- */

/* ---- Text detection ------------------------------------------------------------ */

/* ---- Staged (atomic) whole-file writes ----------------------------------------- */

/* ---- Compressed stream status -------------------------------------------------- */

/* Where the decoder of a file written with a compression method (TXFILESETCOMPRESSION
 * 1, 2, 4 or 8) stands, so that a caller can tell a whole stream from a cut or damaged
 * one once its last TXFILEWRITE is done. An extension: the writes themselves behave as
 * before. */
typedef struct txfile_compress_info {
    uint16_t method;   /* the file's method; 0 when it has no compression state */
    uint16_t complete; /* 1 when a stream may end here: between two codes, with no
                          0xFE byte, repeat count or repeated byte still owed (an empty
                          stream included), or after the end code of methods 4 and 8 */
    uint16_t ended;    /* 1 after the end code of methods 4 and 8: the decoder takes no
                          more bytes */
    uint16_t damaged;  /* 1 when the decoder holds a state that no stream leads to; the
                          next write fails */
} txfile_compress_info;

/* Fills *info for an open file: 0; 11 (recorded) for a handle that is no open file; 16
 * (recorded) when info is NULL. Record framing (method 32) and files without compression
 * give method 0 and complete 1. */
TXFILE_API int16_t txfile_compress_status(uint16_t handle, txfile_compress_info *info);

#ifdef __cplusplus
}
#endif

#endif /* TXFILE_EXT_H */
