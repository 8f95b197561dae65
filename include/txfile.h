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

/* end of streams */

/* ---- Character sets ------------------------------------------------------------- */

/* The Windows character-set number of the system (0 Western, 128 Japanese, 238 Central
 * European, ...): from the system font, else WIN.INI's BaseCodePage and iCountry, else
 * the keyboard's OEM code page. Found on the first call and kept. */
TXFILE_API uint16_t TXFILEGETACP(void);

/* end of character sets */

/* ---- Compression and record framing --------------------------------------------- */

#define COMPRESS_OFF 0
#define COMPRESS_SPACES 1
#define COMPRESS_REPEATS 2
#define COMPRESS_TEXT 4
#define COMPRESS_RAW 8
#define COMPRESS_RECORDS 32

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

/* end of directories */

/* ---- Dates and international strings -------------------------------------------- */

/* end of dates */

#ifdef __cplusplus
}
#endif

#endif /* TXFILE_H */
