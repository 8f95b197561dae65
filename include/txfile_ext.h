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
