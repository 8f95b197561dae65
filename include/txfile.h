/* txfile: file streams with conversion layers for moving files between a PC and host
 * computers. One header for every export of the library; usable from C99 and C++.
 *
 * Conventions: handles are 16-bit and never 0; names are NUL-terminated bytes in the
 * Windows (ANSI) character set; every buffer that receives a name or path holds 128
 * bytes. A failing call records one error code (0..20) for the calling thread, which
 * TXFILEERRORVAL and TXFILEERRORSTRING report until TXFILEERRORCLEAR. */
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

TXFILE_API void TXFILEERRORCLEAR(void);
TXFILE_API uint16_t TXFILEERRORVAL(void);
TXFILE_API int16_t TXFILEERRORSTRING(int16_t code, char *buffer, uint16_t size);
TXFILE_API int16_t WEP(int16_t exitCode);

/* end of errors */

/* ---- File objects, streams and text mode ---------------------------------------- */

/* FileObject flags: which conversion layers a file has. */
#define FO_COMPRESS 0x01
#define FO_XLAT 0x02
#define FO_TEXT 0x04
#define FO_RECORDS 0x08

/* StreamBuffer mode bits. */
#define SB_READ 0x01
#define SB_WRITE 0x02
#define SB_UPDATE 0x04
#define SB_ERROR 0x10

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

/* Open and close. The name buffer is written to when its base name is shortened. */
TXFILE_API uint16_t TXFILEOPEN(char *name, uint16_t mode);
TXFILE_API int16_t TXFILECLOSE(uint16_t handle);

/* Create and append; every such file reads and writes (one direction at a time). */
TXFILE_API uint16_t TXFILECREATE(char *name, uint16_t replace);
TXFILE_API uint16_t TXFILECREATE2(char *name, uint16_t replace, uint16_t mode);
TXFILE_API uint16_t TXFILEAPPEND(const char *name, uint16_t takeBackCtrlZ,
                                 uint16_t createWhenMissing);
TXFILE_API uint16_t TXFILEAPPEND2(const char *name, uint16_t takeBackCtrlZ,
                                  uint16_t createWhenMissing, uint16_t mode);

/* Read and write through the file's layers; the out-counts may be NULL. */
TXFILE_API int16_t TXFILEREAD(uint16_t handle, void *buffer, uint16_t count,
                              uint16_t *bytesRead);
TXFILE_API int16_t TXFILEWRITE(uint16_t handle, const void *buffer, uint16_t count,
                               uint16_t *bytesWritten);
/* Selector: odd = bytes handed to the caller, even = bytes of the file consumed. */
TXFILE_API uint32_t TXFILEGETBYTESREAD(uint16_t handle, uint16_t selector);
/* Selector: 1 bytes given to the file, 2 bytes taken from the caller, 3 lines written. */
TXFILE_API uint32_t TXFILEGETBYTESWRITTEN(uint16_t handle, uint16_t selector);

/* Positioning, size, flush, truncate and inserted data. */
TXFILE_API int16_t TXFILESETPOS(uint16_t handle, uint16_t method, int32_t *position);
TXFILE_API uint32_t TXFILEGETSIZE(uint16_t handle);
TXFILE_API int16_t TXFILEFLUSH(uint16_t handle);
TXFILE_API int16_t TXFILETRUNCATE(uint16_t handle);
TXFILE_API int16_t TXFILEINSERTDATA(uint16_t handle, const void *data, uint16_t length);

/* Text mode: flags 0 switches it off. Gives 0 or the error code. */
TXFILE_API int16_t TXFILESETTRANSLATION(uint16_t handle, uint16_t flags, uint16_t tabWidth);

/* The full name kept for an open file (128-byte destination); 1, or 0. */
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

/* Translating reader and writer of an open file. Both return 0 or an error code. */
TXFILE_API int16_t TXFILESETCHARSETFLAGS(uint16_t hFile, uint16_t source, uint16_t target,
                                         uint16_t flags, uint16_t variant);
TXFILE_API int16_t TXFILESETCHARSETSTATE(uint16_t hFile, uint16_t on);

/* Buffer and file-name translation; 0 or an error code. srcLen < 0: NUL-terminated. */
TXFILE_API int16_t TXFILETRANSLATEBUFFEREXT(char *lpSrc, int16_t srcLen, char *lpDst,
                                            int16_t dstSize, uint16_t source, uint16_t target,
                                            uint16_t flags, uint16_t variant);
/* With XF_OEM_IN the source is converted in place, as for a buffer. With XF_NAME_ESCAPE
 * the result is bounded at 128 bytes, NUL included, and cut only between whole escapes. */
TXFILE_API int16_t TXFILETRANSLATEFILENAMEEXT(char *lpSrc, char *lpDst, uint16_t source,
                                              uint16_t target, uint16_t flags);

/* Copies `length` bytes (0..256) of the table from source to target into lpTable: 1, or 0. */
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
 * store its expansion. COMPRESS_OFF switches a method off (record framing stays until
 * the file is closed). Gives 0 or the error code: 11 bad handle, 13 a method or framing
 * is already on, 10 out of memory. */
TXFILE_API int16_t TXFILESETCOMPRESSION(uint16_t handle, uint16_t method);

/* end of compression */

/* ---- Double-byte characters ----------------------------------------------------- */

/* One double-byte character between the PC's code and the host code `set` (a character
 * set number); first byte in the high half. Return 1 when converted and stored, else 0:
 * PC to host then sets the result's low byte to 20h, host to PC stores 20h as the first
 * byte (nothing when the character is a half-width katakana byte). */
TXFILE_API int16_t TXFILEMICRO2HOSTDBCS(uint16_t c, uint16_t *result, uint16_t set);
TXFILE_API int16_t TXFILEHOST2MICRODBCS(uint16_t c, uint16_t *result, uint16_t set);

/* end of double-byte */

/* ---- Names and the current directory -------------------------------------------- */

/* 1 when the last component of the name fits 8.3 (base at most 8 bytes, extension at
 * most 3); else 0 with the error recorded (5 empty or null, 18 base, 19 extension). */
TXFILE_API int16_t TXFILEVALIDATEFILENAME(const char *name);
/* Zero-fills dest (128 bytes), copies source there; 1 when it fits and is valid. */
TXFILE_API int16_t TXFILEMAKENAME(const char *source, char *dest);
/* dest = the part after the last "/", "\" or ":"; 0 for a null pointer. */
TXFILE_API int16_t TXFILEEXTRACTFILENAME(const char *name, char *dest);
/* dest = the name up to and including its last separator (dest may be name itself);
 * 0 when there is no separator or a pointer is null. */
TXFILE_API int16_t TXFILEEXTRACTPATH(const char *name, char *dest);
/* dest = the full drive-and-directory form of name ("..", "." resolved); 0 with the
 * error recorded when the name is refused or its full form cannot be built. */
TXFILE_API int16_t TXFILEGETFULLNAME(const char *name, char *dest);
/* dest = the current drive and directory, ending in "\" (C:\ at a root). */
TXFILE_API int16_t TXFILEGETPATH(char *dest);
/* Changes the current drive and directory ("D:", "D:\WORK", "SUB\"); the string is
 * written to during the call and left as it was. 3: no such drive, 6: no such path. */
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

TXFILE_API int16_t TXFILECREATEDIR(const char *directory);
TXFILE_API int16_t TXFILEDELETE(const char *name);
TXFILE_API int16_t TXFILERENAME(const char *oldName, const char *newName);
TXFILE_API int16_t TXFILEEXISTS(const char *name);
/* `name` must be writable: a trailing separator is taken off during the call and put
 * back. Sets bits 0-3 of *attributes. */
TXFILE_API int16_t TXFILEGETATTRIBUTES(char *name, FileAttributeBits *attributes);

/* Matching runs. The caller's name buffer receives the directory and the entry's name
 * (128 bytes; a run whose directory leaves no room for a 12-byte name is refused). */
TXFILE_API uint16_t TXFILEINITMATCH(const char *pattern, uint16_t matchFlags,
                                    const FileDateTime *latest, const FileDateTime *earliest,
                                    const char *exclusions);
TXFILE_API int16_t TXFILEGETMATCH(uint16_t match, char *name);
TXFILE_API int16_t TXFILEGETMATCHEXTENDED(uint16_t match, char *name, MatchInfo *info);
/* words[0] = 1 when the pattern had wildcards, words[1] = names returned so far. */
TXFILE_API int16_t TXFILEGETMATCHINFO(uint16_t match, uint16_t *words);
TXFILE_API void TXFILEDONEMATCH(uint16_t match);

/* Local 8.3 names for a host's names, and free numbered names (128-byte buffers). */
TXFILE_API int16_t TXFILEMAKELOCALNAME(const char *hostName, char *localName);
TXFILE_API int16_t TXFILEMAKENEWNAME(const char *hostName, char *newName);

/* end of directories */

/* ---- Dates and international strings -------------------------------------------- */

TXFILE_API int16_t TXFILEGETDATE(uint16_t file, FileDateTime *date);
TXFILE_API int16_t TXFILESETDATE(uint16_t file, const FileDateTime *date);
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
