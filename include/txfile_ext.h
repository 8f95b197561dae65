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
    uint16_t holding;     /* bytes of a cut sequence still held: at close they become
                             one malformed character (a strict close fails) */
    uint32_t holdOffset;  /* the offset of its first byte */
} txfile_xlat_report;

/* What each byte of a single-byte or PC double-byte set `id` becomes in a Unicode set
 * (the single bytes of a double-byte set): 256 code points, FFFDh for a byte without a
 * character. 1, or 0 when `id` has no such bytes. */
TXFILE_API int16_t txfile_unicode_of_bytes(uint16_t id, uint32_t out[256]);

/* Fills *report for a translating file; 1, or 0 when the handle has no translation. */
TXFILE_API int16_t txfile_get_xlat_report(uint16_t hFile, txfile_xlat_report *report);

/* ---- Text detection ------------------------------------------------------------ */

/* Finds what a text is, for a program that must choose the set of bytes it is given:
 * UTF-16 and UTF-8 by a byte-order mark, seven-bit JIS by its escape sequences (ESC $ B,
 * ESC $ @, ESC $ ( D, ESC & @, ESC ( I, ESC ( J; ESC K and ESC } or ESC | give the
 * kanji codes 73 and 55), and UTF-8, EUC-JP or Shift-JIS by which of them the 8-bit
 * bytes are valid in and how much they read as Japanese text in each. This is not the
 * XF_DETECT rule of TXFILESETCHARSETFLAGS, which stays as it is.
 *
 * Feed the text block after block; the detector keeps no copy of it, only its state.
 * The result is a set number: 47 (UTF-16LE), 52, 53 or 54 (seven-bit JIS), 55, 57
 * (EUC-JP), 51 (Shift-JIS), 73, TXFILE_CHARSET_UTF8, the UTF-16BE set where the
 * registry has one; 0 when nothing was found. */

#ifndef TXFILE_CHARSET_UTF8
#define TXFILE_CHARSET_UTF8 100
#endif

typedef struct txfile_detector txfile_detector;

/* A new detector; NULL when out of memory. */
TXFILE_API txfile_detector *txfile_detect_new(void);
TXFILE_API void txfile_detect_free(txfile_detector *detector);
/* Looks at the next `size` bytes: 1 once decided (later bytes change nothing), 0 while
 * it wants more. */
TXFILE_API int txfile_detect_feed(txfile_detector *detector, const void *data, size_t size);
/* Decides on what it has seen (at the end of the text, or when the caller will not wait
 * longer): the set found, 0 for none. Feeding after it changes nothing. */
TXFILE_API uint16_t txfile_detect_finish(txfile_detector *detector);
/* The set decided on so far: 0 while undecided or when nothing was found. */
TXFILE_API uint16_t txfile_detect_result(const txfile_detector *detector);
/* What the decision rests on, a short English phrase ("" while undecided). */
TXFILE_API const char *txfile_detect_evidence(const txfile_detector *detector);
/* The same over one whole text. */
TXFILE_API uint16_t txfile_detect_text(const void *data, size_t size);

/* ---- Staged (atomic) whole-file writes ----------------------------------------- */

/* A whole-file write that appears only once it is complete. The new content goes to a
 * hidden file ".txfile-XXXXXX" in the target's own folder (never shown by find-first or
 * the listings); txfile_staged_commit renames it over the target, keeping the target's
 * permissions, and txfile_staged_abort (or a plain TXFILECLOSE) removes it. The target
 * is untouched until the commit. The handle is a file handle as TXFILECREATE gives
 * (update mode): every layer can be switched on and TXFILEWRITE used as usual.
 * While a writer lives it holds a lock on its staged file; the first staged write of a
 * process in a folder removes the staged files there that are older than the process
 * and whose writer is gone (a killed run's). A name of a device (NUL, PRN, LPT1..3) is
 * opened as TXFILECREATE opens it, with nothing staged.
 * With TXFILE_STAGED_NEW the staged file has no name at all until the commit links it
 * in under the name it claims (where the folder's file system allows): nothing shows
 * in the folder before, and a killed writer leaves nothing behind. */
#define TXFILE_STAGED_APPEND 0x0001        /* start from a copy of the target, at its end */
#define TXFILE_STAGED_TAKE_BACK_CTRLZ 0x0002 /* with APPEND: a final Ctrl-Z is written over */
#define TXFILE_STAGED_NEW 0x0004 /* a new name the commit claims (NO_REPLACE, NUMBERED) in a \
                                    folder whose names are all upper case: only the folder \
                                    is resolved, so that many files made in one folder do \
                                    not each read it; a name that differs from one there \
                                    only in letter case is not seen */

/* `name` as for TXFILECREATE (a base name over 8 bytes is shortened in the copy used).
 * A new handle, or 0 with the error recorded (1 for a read-only or non-regular target,
 * 5/6 for a name or path that does not resolve). */
TXFILE_API uint16_t txfile_staged_create(const char *name, uint16_t flags);
/* The same for the file `hostName` (a host name, UTF-8, one component, used as it is)
 * in the folder given by the DOS name `folder`. */
TXFILE_API uint16_t txfile_staged_create_in(const char *folder, const char *hostName,
                                            uint16_t flags);

#define TXFILE_STAGED_NO_REPLACE 0x0001 /* claim the name only when it is free (error 2) */
#define TXFILE_STAGED_NUMBERED 0x0002   /* taken: claim the first free numbered name, as \
                                           TXFILEMAKENEWNAME numbers it (DOS names only) */
#define TXFILE_STAGED_SYNC 0x0004       /* flush file and folder to the disk first */

/* Closes the handle (as TXFILECLOSE) and renames the staged file over the target. The
 * claim of NO_REPLACE and NUMBERED is atomic (RENAME_NOREPLACE, or a link): of two
 * writers one wins, the other gets error 2. `finalName` (128 bytes, may be null) gets
 * the full DOS name the file took (upper case, as DOS names are). 1 on success; 0 with
 * the error recorded, the staged file removed and the target as it was; so too after
 * any earlier write of the handle failed (a full disk), whatever the close gives. */
TXFILE_API int16_t txfile_staged_commit(uint16_t handle, uint16_t flags, char *finalName);
/* Closes the handle and removes the staged file; 1, or 0 for a handle not open. */
TXFILE_API int16_t txfile_staged_abort(uint16_t handle);
/* The host path of the staged file (informational: for a signal handler that removes it
 * before the process dies), "" for one that has no name yet (TXFILE_STAGED_NEW: it goes
 * with the process); 0 on success, -1 when the handle is not staged or `size` is too
 * small. */
TXFILE_API int txfile_staged_host_path(uint16_t handle, char *path, size_t size);

/* ---- Streams on descriptors ------------------------------------------------------- */

/* A file handle over an open descriptor of the caller's (a pipe, a terminal, a file):
 * mode 0 reads it, 1 writes it. The library works on a duplicate, so the caller still
 * closes its own. Positioning calls fail on a descriptor that cannot seek; the quota
 * settings of the drives do not apply. A handle, or 0 with the error recorded. */
TXFILE_API uint16_t txfile_open_descriptor(int fd, uint16_t mode);

/* ---- Copies between two files -------------------------------------------------- */

/* TXFILEREAD of up to `count` bytes from `from`, then TXFILEWRITE of what it gave to `to`:
 * the same bytes, counters, errors, DOS calls and state of both files as the two calls.
 * Where neither file has a layer on and both are regular files, whole blocks go from one
 * file to the other inside the operating system, without a copy through the caller's
 * memory (counts that are whole 4 KB blocks, 8 KB and up). 1 when both calls worked
 * (also at the end of `from`, with *bytesRead 0); 0 when one failed, with its error
 * recorded: the read when *bytesRead is 0, else the write (*bytesWritten 0). Either
 * out-pointer may be NULL. */
TXFILE_API int16_t txfile_copy(uint16_t from, uint16_t to, uint16_t count, uint16_t *bytesRead,
                               uint16_t *bytesWritten);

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
