/* txfile: file streams with conversion layers for moving files between a PC and host
 * computers. One header for every export of the library; usable from C99 and C++.
 * Extensions (lower-case txfile_ calls) are in txfile_ext.h and txfile_host.h.
 *
 * Conventions
 * - Handles (files and matching runs) are 16-bit and never 0.
 * - Names are NUL-terminated bytes in the Windows (ANSI) character set: DOS names on
 *   the drives of the host layer (C:\WORK\A.TXT, A.TXT, ..\B.TXT; C: is the working
 *   directory unless TXFILE_DRIVE_<L> settings say otherwise). Every buffer that
 *   receives a name or a path holds TXFILE_NAME_MAX (128) bytes.
 * - Results: most calls give 1 for success and 0 for failure, or a handle or 0. Those
 *   that give "0 or the error code" say so. A failure records one error code (below)
 *   for the calling thread; a success leaves the recorded code as it was, so
 *   TXFILEERRORVAL tells the last failure since the last TXFILEERRORCLEAR.
 * - Error codes and their messages (TXFILEERRORSTRING):
 *     0 no error               1 access denied            2 file already exists
 *     3 invalid drive name     4 invalid file handle (DOS) 5 invalid file name, and a
 *     missing file             6 invalid path name, and a missing folder
 *     7 sharing violation (never recorded)               8 too many files
 *     9 misc file error: other DOS failures (the end of a directory search among them),
 *       bad modes, methods, selectors and null arguments
 *    10 out of memory         11 invalid file handle     12 out of disk space
 *    13 conflicting compression options                  14 cannot insert data now
 *    15 too much data to insert                          16 internal error: a null
 *       pointer or a length out of range                 17 record longer than 32767
 *    18 file name longer than 8 characters               19 extension longer than 3
 *    20 trying to remove the current directory
 * - Calls of different threads are serialised by one library-wide lock; each thread
 *   is a task with its own recorded code.
 *
 * The examples in this header are compiled and run by the tests, in a folder of their
 * own that is drive C:. Each is a function body returning 0 when it worked. */
#ifndef TXFILE_H
#define TXFILE_H

#include <stdint.h>

#if defined(TXFILE_BUILDING)
#define TXFILE_API __attribute__((visibility("default")))
#else
#define TXFILE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TXFILE_NAME_MAX 128 /* bytes of every name buffer, NUL included */

/* ---- Errors and the library's exit ---------------------------------------------- */

/* Records 0 for the calling thread (and makes its error record if it has none). */
TXFILE_API void TXFILEERRORCLEAR(void);
/* The calling thread's recorded code: the last failure since the last clear; 0 when
 * none was ever recorded (or the library had no memory to record it). */
TXFILE_API uint16_t TXFILEERRORVAL(void);
/* Copies the message of `code` (a negative code is taken as its absolute value; 4 and
 * 11 share one text) into buffer, at most size bytes with the NUL. Gives the number of
 * characters copied; 0 when the code has no message (above 20).
 *
 * Example:
 *     char text[80];
 *     char name[TXFILE_NAME_MAX] = "C:\\NOSUCH.TXT";
 *     TXFILEERRORCLEAR();
 *     if (TXFILEOPEN(name, OM_READ) != 0) return 1;  // a missing file fails
 *     if (TXFILEERRORVAL() != 5) return 1;  // 5: "Invalid file name"
 *     if (TXFILEERRORSTRING(-12, text, sizeof text) == 0) return 1;
 *     return strcmp(text, "Out of disk space") != 0;
 * End of example. */
TXFILE_API int16_t TXFILEERRORSTRING(int16_t code, char *buffer, uint16_t size);
/* The library's exit routine of the classic platform; gives 1 and releases the
 * double-byte conversion tables. Programs need not call it. */
TXFILE_API int16_t WEP(int16_t exitCode);

/* end of errors */

/* ---- File objects, streams and text mode ---------------------------------------- */

/* FileObject flags: which conversion layers a file has. */
#define FO_COMPRESS 0x01
#define FO_XLAT 0x02
#define FO_TEXT 0x04
#define FO_RECORDS 0x08

/* StreamBuffer mode bits: the state of a file's buffer, kept inside the library. They
 * are not open modes: give TXFILEOPEN an OM_ value (SB_READ's 1 is OM_WRITE there). */
#define SB_READ 0x01
#define SB_WRITE 0x02
#define SB_UPDATE 0x04
#define SB_ERROR 0x10

/* Open modes (TXFILEOPEN, TXFILECREATE2, TXFILEAPPEND2): the DOS access-and-sharing
 * byte. Access in bits 0-2, one of: */
#define OM_READ 0x00      /* read only: a write fails with error 1 */
#define OM_WRITE 0x01     /* write only: a read fails with error 1 */
#define OM_READWRITE 0x02 /* both, one direction at a time: TXFILESETPOS between them */
/* Sharing in bits 4-6 and inheritance in bit 7, as DOS defines them; they are handed on
 * and this machine's host layer takes no locks for them. */
#define OM_SHARE_COMPAT 0x00
#define OM_DENY_ALL 0x10
#define OM_DENY_WRITE 0x20
#define OM_DENY_READ 0x30
#define OM_DENY_NONE 0x40
#define OM_NO_INHERIT 0x80

/* TXFILECREATE and TXFILECREATE2: whether an existing file may be replaced. */
#define CREATE_NEW 0     /* fail with error 2 when the file exists */
#define CREATE_REPLACE 1 /* empty an existing file */

/* TXFILEGETBYTESREAD selectors (only bit 0 counts). */
#define BR_FILE 0   /* bytes of the file the reader has consumed */
#define BR_CALLER 1 /* bytes TXFILEREAD has handed to callers, after every conversion */
/* TXFILEGETBYTESWRITTEN selectors. BW_CALLER with compression: as BW_FILE, or with text
 * mode too, the bytes the decoder handed on. */
#define BW_FILE 1   /* bytes given to the file (written and still buffered) */
#define BW_CALLER 2 /* bytes TXFILEWRITE took from callers */
#define BW_LINES 3  /* line ends the text-mode writer has written (text mode only) */

/* TXFILESETPOS methods. */
#define POS_START 0
#define POS_CURRENT 1
#define POS_END 2

/* Text-mode flags (TXFILESETTRANSLATION); one set serves reading and writing. */
#define TM_SPACES_TO_TABS 0x0001       /* write: runs of spaces become tabs and spaces */
#define TM_TAB_STOPS 0x0002            /* read: a tab becomes spaces; write: tab stops */
#define TM_CR_ENDS_LINE 0x0004         /* read: CR ends a line */
#define TM_LF_ENDS_LINE 0x0008         /* read: LF ends a line */
#define TM_CRLF_ENDS_LINE 0x0010       /* read: CR LF ends a line */
#define TM_EOL_AS_CR 0x0020            /* write: a line end is written as CR */
#define TM_EOL_AS_LF 0x0040            /* write: ... as LF */
#define TM_EOL_AS_CRLF 0x0080          /* write: ... as CR LF */
#define TM_CTRLZ_ENDS_FILE 0x0100      /* read: Ctrl-Z ends the file */
#define TM_CTRLZ_AT_CLOSE 0x0200       /* write: a Ctrl-Z is written at close */
#define TM_DROP_TRAILING_SPACES 0x0400 /* write: spaces before a line end are dropped */
#define TM_CR_IS_LINE 0x0800           /* read: a CR is a whole line end */
#define TM_DROP_LF 0x1000              /* read and write: LF bytes are dropped */
#define TM_EOL_AS_NOTHING 0x2000       /* write: a line end is written as nothing */
#define TM_CR_BEFORE_LF 0x4000         /* write: CR before an LF that follows no CR */
#define TM_DROP_CR 0x8000              /* read and write: CR bytes are dropped */

/* Opens an existing file. `mode` is an open mode: OM_READ, OM_WRITE or OM_READWRITE,
 * optionally with sharing bits; its low byte goes to DOS (an access above 2 gives 9).
 * A base name longer than 8 is shortened to 8 in the caller's buffer (LONGNAMEXX.TXT
 * becomes LONGNAME.TXT) and that name is opened. Gives the handle, or 0 with the code:
 * 5 a missing file or invalid name, 6 a missing folder, 19 an extension longer than 3,
 * 1 access denied (a folder, a read-only file for writing), 8 too many open files,
 * 10 out of memory, 3 no such drive.
 *
 * Example:
 *     char name[TXFILE_NAME_MAX] = "C:\\HELLO.TXT";
 *     uint16_t h = TXFILECREATE(name, CREATE_REPLACE);
 *     uint16_t n = 0;
 *     char buf[16];
 *     if (!h || !TXFILEWRITE(h, "hi\r\n", 4, &n) || n != 4 || !TXFILECLOSE(h)) return 1;
 *     h = TXFILEOPEN(name, OM_READ);
 *     if (!h || !TXFILEREAD(h, buf, sizeof buf, &n) || n != 4) return 1;
 *     if (!TXFILEREAD(h, buf, sizeof buf, &n) || n != 0) return 1;  // the end: 1, 0 bytes
 *     return TXFILECLOSE(h) != 1;
 * End of example. */
TXFILE_API uint16_t TXFILEOPEN(char *name, uint16_t mode);
/* Writes a final Ctrl-Z when the text mode asks for one (TM_CTRLZ_AT_CLOSE), flushes,
 * closes and frees the file and all its layers. Spaces the text-mode writer still
 * withholds and bytes a layer still holds are not written. Gives 1, or 0 with the code
 * (12 the disk was full at the last flush, 11 handle 0); the handle is gone either way. */
TXFILE_API int16_t TXFILECLOSE(uint16_t handle);

/* Creates a file, or with CREATE_REPLACE empties one that exists (CREATE_NEW: error 2
 * when it exists). TXFILECREATE is TXFILECREATE2 with OM_READWRITE. The handle reads and
 * writes, one direction at a time. A base name longer than 8 is shortened in the
 * caller's buffer, as for TXFILEOPEN. Gives the handle, or 0 with the code (2, 5, 6,
 * 1 a read-only file, 10, 19). */
TXFILE_API uint16_t TXFILECREATE(char *name, uint16_t replace);
TXFILE_API uint16_t TXFILECREATE2(char *name, uint16_t replace, uint16_t mode);
/* Opens a file for writing at its end. takeBackCtrlZ non-zero: a Ctrl-Z that ends the
 * file is overwritten by the first byte written. createWhenMissing non-zero: a missing
 * file is created (else error 5, or 6 for a missing folder; 9 for LPT1-3 and PRN).
 * TXFILEAPPEND is TXFILEAPPEND2 with OM_READWRITE; TXFILEAPPEND2 wants OM_READWRITE
 * access (else error 9). A base name longer than 8 is refused (18), not shortened.
 * Gives the handle, or 0 with the code. The byte counters count from the end of the
 * old data. */
TXFILE_API uint16_t TXFILEAPPEND(const char *name, uint16_t takeBackCtrlZ,
                                 uint16_t createWhenMissing);
TXFILE_API uint16_t TXFILEAPPEND2(const char *name, uint16_t takeBackCtrlZ,
                                  uint16_t createWhenMissing, uint16_t mode);

/* Reads up to `count` bytes through the file's layers (compression or record framing,
 * then the character sets, then the text mode, each when it is on). Gives 1 with
 * *bytesRead the bytes stored: fewer than count only at the end of the data (or, under
 * record framing, when the next record does not fit), 0 once the end is reached. A
 * line end the text mode reports is stored as FFh. On failure gives 0, *bytesRead 0
 * and the code (1 a file opened OM_WRITE, or one that wrote without a TXFILESETPOS
 * since; 9 an unknown compression method; 11; 16 a NULL buffer; 17 a record over 32767
 * bytes). bytesRead may be NULL. */
TXFILE_API int16_t TXFILEREAD(uint16_t handle, void *buffer, uint16_t count,
                              uint16_t *bytesRead);
/* Writes `count` bytes through the file's layers. Gives 1 with *bytesWritten the bytes
 * taken: all of them, except that a compressed stream stops being taken after its end
 * code and record framing after its end word (and counts each finished record as a
 * byte). On failure gives 0, *bytesWritten 0 and the code (1 wrong direction, 12 the
 * disk is full, 9, 11, 16, 17). bytesWritten may be NULL. */
TXFILE_API int16_t TXFILEWRITE(uint16_t handle, const void *buffer, uint16_t count,
                               uint16_t *bytesWritten);
/* BR_CALLER (any odd selector): bytes TXFILEREAD handed out; BR_FILE (any even one):
 * bytes of the file consumed. 32 bits: they wrap past 4 GiB. 0 with code 11 for handle 0. */
TXFILE_API uint32_t TXFILEGETBYTESREAD(uint16_t handle, uint16_t selector);
/* BW_FILE, BW_CALLER or BW_LINES (see above); any other selector, or BW_LINES without
 * text mode: 0 with code 9. */
TXFILE_API uint32_t TXFILEGETBYTESWRITTEN(uint16_t handle, uint16_t selector);

/* Moves to *position bytes from the start, the current position or the end (POS_START,
 * POS_CURRENT, POS_END) and stores the new absolute position there. A file opened
 * OM_READWRITE may change direction only here. The layers' states are kept. Gives 0;
 * -1 for handle 0; -2 when the flush before the move failed (its code recorded); else
 * a code that is not recorded (9 a bad method, 11 no stream, a mapped DOS code). */
TXFILE_API int16_t TXFILESETPOS(uint16_t handle, uint16_t method, int32_t *position);
/* The file's size in bytes, buffered bytes written counting; 0 with the code on failure. */
TXFILE_API uint32_t TXFILEGETSIZE(uint16_t handle);
/* Writes the buffered bytes out (layers keep what they hold). 1, or 0 with the code
 * (1 for a file that is reading, 12 a full disk, 11). */
TXFILE_API int16_t TXFILEFLUSH(uint16_t handle);
/* Flushes and cuts the file at the current position. 1, or 0 (handle 0 records nothing). */
TXFILE_API int16_t TXFILETRUNCATE(uint16_t handle);
/* Puts `length` bytes (at most 4095) in front of the data still to be read, when the
 * read buffer holds no unread bytes. 1, or 0 with the code: 14 unread bytes wait,
 * 15 4096 bytes or more, 1 a file that cannot read, 11. */
TXFILE_API int16_t TXFILEINSERTDATA(uint16_t handle, const void *data, uint16_t length);

/* Switches the text mode on with the TM_ flags above (reading uses the read flags,
 * writing the write flags) and tabWidth columns between tab stops; each call starts
 * afresh. Flags 0 switch it off. TM_CTRLZ_AT_CLOSE is dropped for a printer (LPT1-3,
 * PRN). Reading stops at the first Ctrl-Z under TM_CTRLZ_ENDS_FILE, whatever follows.
 * Gives 0, or the error code (recorded): 11 handle 0, 10 out of memory (the previous
 * setting stays).
 *
 * Example:
 *     char name[TXFILE_NAME_MAX] = "C:\\DOS.TXT";
 *     char buf[64];
 *     uint16_t n = 0, h = TXFILECREATE(name, CREATE_REPLACE);
 *     if (!h || !TXFILEWRITE(h, "one\r\ntwo\r\n\x1a", 11, &n) || !TXFILECLOSE(h)) return 1;
 *     h = TXFILEOPEN(name, OM_READ);
 *     if (!h || TXFILESETTRANSLATION(h, TM_DROP_CR | TM_CTRLZ_ENDS_FILE, 8) != 0) return 1;
 *     if (!TXFILEREAD(h, buf, sizeof buf, &n) || n != 8) return 1;  // LF lines, no Ctrl-Z
 *     if (memcmp(buf, "one\ntwo\n", 8) != 0) return 1;
 *     if (TXFILEGETBYTESREAD(h, BR_FILE) != 11) return 1;
 *     return TXFILECLOSE(h) != 1;
 * End of example. */
TXFILE_API int16_t TXFILESETTRANSLATION(uint16_t handle, uint16_t flags, uint16_t tabWidth);

/* Copies the full drive-and-directory name kept for an open file into destination
 * (128 bytes). 1, or 0 when the handle is 0, destination is NULL or no name is kept;
 * no code is recorded. */
TXFILE_API int16_t TXFILEGETFILENAME(uint16_t handle, char *destination);

/* end of streams */

/* ---- Character sets ------------------------------------------------------------- */

/* The Windows character-set number of the system (0 Western, 128 Japanese, 238 Central
 * European, ...): from the system font, else WIN.INI's BaseCodePage and iCountry, else
 * the keyboard's OEM code page. Found on the first call and kept. */
TXFILE_API uint16_t TXFILEGETACP(void);

/* Translation flags (XlatFlags) of a translating file and of buffer translation. */
#define XF_OEM_IN 0x0001        /* source bytes are OEM: converted to ANSI before the table */
#define XF_DETECT 0x0002        /* detect the host double-byte code from the first block */
#define XF_KANA_FULL 0x0004     /* half-width katakana read are sent as full-width */
#define XF_KANA_HALF 0x0008     /* full-width katakana written are stored as half-width */
#define XF_ENABLE 0x0010        /* the table may be switched on, and starts on */
#define XF_NATIONAL_OUT 0x0020  /* the target is a 7-bit national set of its base set */
#define XF_NATIONAL_IN 0x0040   /* the source is a 7-bit national set of its base set */
#define XF_NAME_ESCAPE 0x0080   /* name translation: bytes >= 80h as "__" and two hex digits */
#define XF_OEM_OUT 0x0100       /* each byte is converted from ANSI to OEM after the table */
#define XF_HOST_TO_MICRO 0x0200 /* set by the library: the writer decodes a host code */
#define XF_ACTIVE 0x0400        /* set by the library: the translation is switched on */
#define XF_MICRO_TO_HOST 0x0800 /* set by the library: the reader encodes for a host code */

/* Build flags of a translation table. */
#define XB_FALLBACK 0x0001      /* box-drawing, symbol and accent fallbacks */
#define XB_KEEP_CONTROLS 0x0002 /* bytes below 20h without a match stay themselves */

/* Translates everything read from or written to an open file from character set
 * `source` to `target` (CharSetId numbers: 26 CP1252, 31 CP437, 15 ISO-8859-1,
 * 51 Shift-JIS, 53 ISO-2022-JP, 57 EUC-JP, ...; txfile_charset_* of txfile_ext.h lists
 * them). `flags` are XF_ flags: XF_ENABLE switches the table on (without it no table is
 * applied); `variant` a national variant 0..17 for XF_NATIONAL_IN or _OUT. The reader
 * encodes a PC double-byte code for a host (source 51, 59, 61, 62), the writer decodes
 * a host code into one (target 51, ...), each keeping its shift state across calls.
 * Source equal to target with flags 0 switches the translation off. Gives 0, or the
 * error code (recorded): 11 handle 0, 10 out of memory (the previous setting stays).
 *
 * Example:
 *     char name[TXFILE_NAME_MAX] = "C:\\LATIN.TXT";
 *     uint16_t n = 0, h = TXFILECREATE(name, CREATE_REPLACE);
 *     char buf[8];
 *     if (!h || TXFILESETCHARSETFLAGS(h, 26, 31, XF_ENABLE, 0) != 0) return 1;
 *     if (!TXFILEWRITE(h, "caf\xe9", 4, &n) || !TXFILECLOSE(h)) return 1;
 *     h = TXFILEOPEN(name, OM_READ);
 *     if (!h || !TXFILEREAD(h, buf, sizeof buf, &n) || !TXFILECLOSE(h)) return 1;
 *     return n != 4 || (unsigned char)buf[3] != 0x82;  // e acute in CP437
 * End of example. */
TXFILE_API int16_t TXFILESETCHARSETFLAGS(uint16_t hFile, uint16_t source, uint16_t target,
                                         uint16_t flags, uint16_t variant);
/* Suspends (on 0) or resumes the table of a translating file set up with XF_ENABLE,
 * after flushing it. Gives 0, or 11 for handle 0; a file without translation gives 0. */
TXFILE_API int16_t TXFILESETCHARSETSTATE(uint16_t hFile, uint16_t on);

/* Translates srcLen bytes of lpSrc (srcLen < 0: up to its NUL) into lpDst, which holds
 * dstSize bytes with the NUL it always gets; a longer result is cut. Sets, flags and
 * variant as for TXFILESETCHARSETFLAGS; without XF_ENABLE the bytes are copied. With
 * XF_OEM_IN the source buffer itself is converted to ANSI first. Each call starts with
 * a fresh state: a double-byte character or shift sequence cut at the end of the buffer
 * is dropped. Gives 0, or 16 (a NULL pointer) or 10, recorded. */
TXFILE_API int16_t TXFILETRANSLATEBUFFEREXT(char *lpSrc, int16_t srcLen, char *lpDst,
                                            int16_t dstSize, uint16_t source, uint16_t target,
                                            uint16_t flags, uint16_t variant);
/* Translates a file name. With XF_NAME_ESCAPE and source 51, bytes 80h and above become
 * "__" and two hexadecimal digits (E9h: "__E9"); with target 51 such escapes become the
 * byte again. Otherwise the name goes through TXFILETRANSLATEBUFFEREXT, the room of
 * lpDst being taken from the string the caller put in it. With XF_OEM_IN the source is
 * converted in place, as for a buffer. With XF_NAME_ESCAPE the result is bounded at 128
 * bytes, NUL included, and cut only between whole escapes. Gives 0, or 16 (recorded). */
TXFILE_API int16_t TXFILETRANSLATEFILENAMEEXT(char *lpSrc, char *lpDst, uint16_t source,
                                              uint16_t target, uint16_t flags);

/* Copies the first `length` bytes (0..256) of the table that translates set `source`
 * into `target` to lpTable: entry i is the target's byte for source byte i. defaultChar
 * (low byte) stands for characters the target lacks; buildFlags are XB_ flags. Gives 1
 * (also for length 0); 0 with code 16 for a NULL table or a length over 256; 0 with no
 * code when either set has no table of its own (a double-byte set). */
TXFILE_API int16_t TXFILESETUPXLAT(uint16_t source, uint16_t target, uint8_t *lpTable,
                                   uint16_t length, uint16_t defaultChar, uint16_t buildFlags);

/* end of character sets */

/* ---- Compression and record framing --------------------------------------------- */

#define COMPRESS_OFF 0
#define COMPRESS_SPACES 1
#define COMPRESS_REPEATS 2
#define COMPRESS_TEXT 4
#define COMPRESS_RAW 8
#define COMPRESS_RECORDS 32

/* Compression method (COMPRESS_SPACES, _REPEATS, _TEXT, _RAW) or record framing
 * (COMPRESS_RECORDS) of an open file, chosen before its first read or write: reads then
 * hand out the compressed stream of the file's data, writes take a compressed stream and
 * store its expansion. Methods 1, 2 and 4 sit over the character sets and the text
 * mode; method 8 codes the file's own bytes, below them. Record framing hands out each
 * record (a line, as the text mode or translation reports line ends) as a little-endian
 * 16-bit length, its bytes and a 00h pad when the length is odd; a write of the length
 * FFFFh ends the records. COMPRESS_OFF switches a method off (record framing stays until
 * the file is closed). Any other method is accepted and every later read and write
 * fails with 9. Gives 0 or the error code: 11 bad handle, 13 a method or framing is
 * already on, 10 out of memory. A stream cut short is written without a complaint:
 * txfile_compress_status of txfile_ext.h tells whether it ended where a stream may end.
 *
 * Example:
 *     char name[TXFILE_NAME_MAX] = "C:\\PLAIN.TXT", packed[64];
 *     uint16_t n = 0, got = 0, h = TXFILECREATE(name, CREATE_REPLACE);
 *     if (!h || !TXFILEWRITE(h, "A     B", 7, &n) || !TXFILECLOSE(h)) return 1;
 *     h = TXFILEOPEN(name, OM_READ);
 *     if (!h || TXFILESETCOMPRESSION(h, COMPRESS_SPACES) != 0) return 1;
 *     if (!TXFILEREAD(h, packed, sizeof packed, &got) || !TXFILECLOSE(h)) return 1;
 *     return got != 3 || (unsigned char)packed[1] != 0x85;  // five spaces: 85h
 * End of example. */
TXFILE_API int16_t TXFILESETCOMPRESSION(uint16_t handle, uint16_t method);

/* end of compression */

/* ---- Double-byte characters ----------------------------------------------------- */

/* One double-byte character between the PC's code (Shift-JIS, or the Chinese and
 * Korean code pages) and the host code `set` (a CharSetId: 52..57, 60, 73, 77, ...);
 * first byte in the high half. Give 1 when converted and stored, else 0 (a character 0
 * always fails; no code is recorded): PC to host then sets the result's low byte to
 * 20h, host to PC stores 20h as the first byte (nothing when the character is a
 * half-width katakana byte). */
TXFILE_API int16_t TXFILEMICRO2HOSTDBCS(uint16_t c, uint16_t *result, uint16_t set);
TXFILE_API int16_t TXFILEHOST2MICRODBCS(uint16_t c, uint16_t *result, uint16_t set);

/* end of double-byte */

/* ---- Names and the current directory -------------------------------------------- */

/* 1 when the last component of the name fits 8.3 (base at most 8 bytes, extension at
 * most 3); else 0 with the error recorded (5 empty, null or ending in a separator,
 * 18 base, 19 extension).
 *
 * Example:
 *     char local[TXFILE_NAME_MAX], full[TXFILE_NAME_MAX];
 *     if (TXFILEVALIDATEFILENAME("LONGFILENAME.TXT") || TXFILEERRORVAL() != 18) return 1;
 *     if (!TXFILEMAKELOCALNAME("quarterly.report.text", local)) return 1;
 *     if (!TXFILEGETFULLNAME("..\\SUB\\.\\A.TXT", full)) return 1;
 *     return strcmp(local, "quarterl.tex") != 0 || strcmp(full, "C:\\SUB\\A.TXT") != 0;
 * End of example. */
TXFILE_API int16_t TXFILEVALIDATEFILENAME(const char *name);
/* Zero-fills dest (128 bytes), copies source there; 1 when it fits and is valid, else 0
 * with no code recorded. */
TXFILE_API int16_t TXFILEMAKENAME(const char *source, char *dest);
/* dest = the part after the last "/", "\" or ":" (the whole name without one); 1, or 0
 * for a null pointer; no code is recorded. */
TXFILE_API int16_t TXFILEEXTRACTFILENAME(const char *name, char *dest);
/* dest = the name up to and including its last separator (dest may be name itself);
 * 1, or 0 when there is no separator or a pointer is null; no code is recorded. */
TXFILE_API int16_t TXFILEEXTRACTPATH(const char *name, char *dest);
/* dest = the full drive-and-directory form of name ("..", "." resolved; ".." at a root
 * stays there); the typed components and drive letter keep their case, at most 127
 * bytes; 1, or 0: dest NULL or the same buffer as name, or the name
 * refused (code recorded: 5, 18, 19; 3 no such drive). The file need not exist. */
TXFILE_API int16_t TXFILEGETFULLNAME(const char *name, char *dest);
/* dest = the current drive and directory, ending in "\" (C:\ at a root); 1, or 0 with
 * dest empty and the code recorded. */
TXFILE_API int16_t TXFILEGETPATH(char *dest);
/* Changes the current drive and directory ("D:", "D:\WORK", "SUB\"); the string is
 * written to during the call and left as it was. 1, or 0 with the code: 3 no such
 * drive, 6 no such path. */
TXFILE_API int16_t TXFILESETPATH(char *path);

/* end of names */

/* ---- Directories, attributes and matching --------------------------------------- */

/* FileAttributeBits: the attribute word given to callers. Each call writes only the
 * bits it names and leaves the others as the caller's word had them. */
typedef uint16_t FileAttributeBits;
#define FA_READONLY 0x01
#define FA_HIDDEN 0x02
#define FA_DIRECTORY 0x04
#define FA_DRIVE 0x08 /* the name is a drive alone, such as C: */
#define FA_SYSTEM 0x10
#define FA_ARCHIVE 0x20

/* MatchFlags: the kinds of entry a matching run asks DOS for. */
#define MF_FILES 0x01 /* ordinary files; matters only together with MF_DIRECTORIES */
#define MF_READONLY 0x02
#define MF_HIDDEN 0x04
#define MF_SYSTEM 0x08
#define MF_VOLUME 0x10
#define MF_DIRECTORIES 0x20
#define MF_ARCHIVE 0x40

/* FileDateTime: day, month, year - 1900, second, minute, hour (six bytes). */
typedef struct FileDateTime {
    uint8_t day;
    uint8_t month;
    uint8_t year;
    uint8_t second;
    uint8_t minute;
    uint8_t hour;
} FileDateTime;

/* MatchInfo: filled for each accepted entry by TXFILEGETMATCHEXTENDED; 14 bytes,
 * little-endian, no padding. `reserved` and bits 6-15 of `attributes` are left as the
 * caller set them. */
#pragma pack(push, 1)
typedef struct MatchInfo {
    uint16_t reserved;
    uint32_t size;
    FileDateTime date;
    FileAttributeBits attributes;
} MatchInfo;
#pragma pack(pop)

/* Creates a directory (its parent must exist). 1 when the directory exists afterwards;
 * else 0 with the code (6 no parent, 1 refused, 18, 19). */
TXFILE_API int16_t TXFILECREATEDIR(const char *directory);
/* Deletes a file or removes an empty directory. 1 when the name is gone, also when it
 * was never there; else 0 with the code (1 a read-only file or a directory not empty,
 * 20 the current directory, 5, 18, 19). */
TXFILE_API int16_t TXFILEDELETE(const char *name);
/* Renames a file or directory; the new name may lie in another directory of the same
 * drive and must not exist. 1, or 0 with the code (5 a missing file, 1 the new name
 * exists, 9 the drives differ, 6, 18, 19). */
TXFILE_API int16_t TXFILERENAME(const char *oldName, const char *newName);
/* 1 when the name exists (a directory counts; LPT1-3 and PRN do not); else 0 with the
 * code (5 not found, 6 no such folder, 9 a printer name, 18, 19). */
TXFILE_API int16_t TXFILEEXISTS(const char *name);
/* Sets bits 0-3 of *attributes (FA_READONLY, FA_HIDDEN, FA_DIRECTORY, FA_DRIVE for a
 * drive alone such as "C:") and leaves the others. `name` must be writable: a trailing
 * separator is taken off during the call and put back. 1, or 0 with the code (9 a NULL
 * argument, 5 not found, 6). */
TXFILE_API int16_t TXFILEGETATTRIBUTES(char *name, FileAttributeBits *attributes);

/* Matching runs over one directory. TXFILEINITMATCH takes a DOS wildcard pattern
 * (C:\WORK\*.TXT; "*" and "?" as DOS reads them), MF_ flags choosing the kinds of entry,
 * and filters that may be NULL: entries written after *latest or before *earliest are
 * left out, and so are names matching one of the comma-separated patterns of
 * `exclusions` (spaces dropped). It gives the match handle, or 0 with code 10. Each
 * TXFILEGETMATCH or TXFILEGETMATCHEXTENDED gives 1 and the next accepted entry as the
 * directory and its name in `name` (128 bytes; a run whose directory leaves no room for
 * a 12-byte name is refused), MatchInfo too when info is not NULL; 0 at the end (code 9)
 * or on failure. TXFILEDONEMATCH ends the run (0 is ignored).
 *
 * Example:
 *     char name[TXFILE_NAME_MAX] = "C:\\A.TXT";
 *     MatchInfo info;
 *     int seen = 0;
 *     uint16_t n = 0, h = TXFILECREATE(name, CREATE_REPLACE), run;
 *     if (!h || !TXFILEWRITE(h, "abc", 3, &n) || !TXFILECLOSE(h)) return 1;
 *     run = TXFILEINITMATCH("C:\\*.TXT", MF_FILES, NULL, NULL, "B*.TXT, C.TXT");
 *     if (!run) return 1;
 *     while (TXFILEGETMATCHEXTENDED(run, name, &info))
 *         if (strcmp(name, "C:\\A.TXT") == 0 && info.size == 3) seen = 1;
 *     TXFILEDONEMATCH(run);
 *     return !seen;
 * End of example. */
TXFILE_API uint16_t TXFILEINITMATCH(const char *pattern, uint16_t matchFlags,
                                    const FileDateTime *latest, const FileDateTime *earliest,
                                    const char *exclusions);
TXFILE_API int16_t TXFILEGETMATCH(uint16_t match, char *name);
TXFILE_API int16_t TXFILEGETMATCHEXTENDED(uint16_t match, char *name, MatchInfo *info);
/* words[0] = 1 when the pattern had wildcards, words[1] = names returned so far. */
TXFILE_API int16_t TXFILEGETMATCHINFO(uint16_t match, uint16_t *words);
TXFILE_API void TXFILEDONEMATCH(uint16_t match);

/* The local 8.3 name for a host's file name (128-byte buffer), as typed: the library
 * upper-cases it when it creates the file. 1, or 0 with code 5 (a NULL pointer, or no
 * local name can be made). */
TXFILE_API int16_t TXFILEMAKELOCALNAME(const char *hostName, char *localName);
/* A local name no file has yet: 0 with the plain local name in newName when that is
 * free (its existence test's code, 5, recorded); 1 with the first free numbered name
 * (REPORT00.TXT, ...) when it is taken; 0 with code 2 when all 1000 are taken, or with
 * code 5 when no local name can be made. */
TXFILE_API int16_t TXFILEMAKENEWNAME(const char *hostName, char *newName);

/* end of directories */

/* ---- Dates and international strings -------------------------------------------- */

/* The date and time of last write of an open file, in local time; set it (DOS keeps
 * seconds in steps of two and years 1980 to 2107). 1, or 0: with no code for handle 0
 * or a NULL date, else with the code recorded. Pending output is not flushed first, so
 * a later flush may set the time again. */
TXFILE_API int16_t TXFILEGETDATE(uint16_t file, FileDateTime *date);
TXFILE_API int16_t TXFILESETDATE(uint16_t file, const FileDateTime *date);
/* Fills *date with the current local date and time; always 0. */
TXFILE_API int16_t TXFILECURRENTDATE(FileDateTime *date); /* always 0 */

/* Time and date text by the WIN.INI "intl" settings. At most `length` characters and a
 * NUL are written (the buffer holds length + 1 bytes); only the low byte of each number
 * is used; the result carries no information. */
TXFILE_API uint16_t TXFILEBUILDINTLTIMESTRSHORTFORMAT(uint16_t hour, uint16_t minute,
                                                      char *buffer, int16_t length);
TXFILE_API uint16_t TXFILEBUILDINTLDATESTRSHORTFORMAT(uint16_t year, uint16_t month,
                                                      uint16_t day, char *buffer,
                                                      int16_t length);

/* end of dates */

#ifdef __cplusplus
}
#endif

#endif /* TXFILE_H */
