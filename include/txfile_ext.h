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

#ifdef __cplusplus
}
#endif

#endif /* TXFILE_EXT_H */
