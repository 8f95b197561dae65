/* txfile host layer settings: the drives the library sees, code pages, WIN.INI, the
 * local heap's budget, and fault injection for tests.
 *
 * The same settings are read from the environment when the library starts:
 *   TXFILE_DRIVE_<L>=<dir>  mount drive L on a host directory
 *   TXFILE_DRIVE=<L>        the current drive (default: C, mounted on the working dir)
 *   TXFILE_ANSI_CP, TXFILE_OEM_CP      Windows and DOS code pages (1252, 437)
 *   TXFILE_WININI=<file>    the WIN.INI file (none: every key is missing); read only when
 *                           it is a regular file, its first 64 KiB
 *   TXFILE_FONT_CHARSET=<n> the system font's character set (none: no display)
 *   TXFILE_LOCAL_HEAP=<bytes>          local heap budget (16 MiB)
 *   TXFILE_FILES=<n>        open DOS handles allowed (255)
 *   TXFILE_QUOTA_<L>=<bytes>           bytes that may still be written on drive L
 *   TXFILE_PRINTER_DIR=<dir>           spool folder for PRN and LPT1..LPT3 (none: NUL)
 *   TXFILE_LABEL_<L>=<label>           volume label of drive L (none: no label)
 * The calls below change them at run time; each returns 0 on success, -1 on a bad
 * argument (a drive letter outside A..Z, a directory that does not exist). */
#ifndef TXFILE_HOST_H
#define TXFILE_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "txfile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Drives. Mounting replaces an earlier mount of the letter; its current directory
 * starts at its root. */
TXFILE_API int txfile_host_mount(char letter, const char *hostDirectory);
TXFILE_API int txfile_host_unmount(char letter);
TXFILE_API int txfile_host_set_current_drive(char letter);
/* Forget every setting and read the environment again (closes no handle). */
TXFILE_API int txfile_host_reset(void);
/* The host path a DOS name resolves to (for tools and tests); 0 on success.
 * Informational only: the library itself never acts on a path string (it walks each
 * name from the drive's root by descriptors), and the path given here can name
 * something else by the time it is used if the folders change meanwhile. */
TXFILE_API int txfile_host_resolve(const char *dosName, char *hostPath, size_t size);

/* Code pages, WIN.INI, font character set (-1: no display). */
TXFILE_API int txfile_host_set_code_pages(uint16_t ansiCodePage, uint16_t oemCodePage);
TXFILE_API int txfile_host_set_winini(const char *path); /* NULL: none */
TXFILE_API int txfile_host_set_font_charset(int charSet);
TXFILE_API int txfile_host_set_printer_dir(const char *path); /* NULL: devices as NUL */

/* Limits. */
TXFILE_API int txfile_host_set_heap_budget(size_t bytes);
TXFILE_API size_t txfile_host_heap_in_use(void);
/* Live local heap blocks (at most 65535 can be live at once). */
TXFILE_API size_t txfile_host_heap_blocks(void);
TXFILE_API int txfile_host_set_file_limit(unsigned handles);
TXFILE_API int txfile_host_set_quota(char letter, int64_t bytes); /* -1: unlimited */
/* Volume label of a drive (at most 11 OEM bytes; NULL or "": none), shown by a search
 * for the volume attribute in the root. Also TXFILE_LABEL_<L>. */
TXFILE_API int txfile_host_set_volume_label(char letter, const char *label);

/* Tasks: a thread may name its task explicitly (0 returns to the automatic id). A
 * thread's automatic task, and its error record, end with the thread; its number is
 * given out again only once no thread holds it and no record names it. A named task's
 * record stays for the threads that share it. */
TXFILE_API int txfile_host_set_task(uint16_t task);

/* Fault injection: the Nth DOS call (or local allocation) from now fails, counting from
 * 1, once; 0 switches it off. A DOS call is every txf::Dos* routine that gives a DOS
 * error code (not DosSelectDisk, DosCurrentDisk, DosDriveValid, DosGetDate, DosGetTime,
 * DosVersionMajor, DosFindClose);
 * an allocation is every LocalAlloc, LocalAllocPtr or LocalNew (error records included).
 * The counters report the calls made since the last txfile_host_reset_counters or
 * txfile_host_reset; resetting the counters keeps a pending fault's distance. */
TXFILE_API void txfile_host_fail_dos_call(unsigned long nth);
/* The same with the DOS error code the failing call gives (the plain form gives 31, a
 * general failure; 0 also means 31). A failing read or write moves no bytes. */
TXFILE_API void txfile_host_fail_dos_call_with(unsigned long nth, uint16_t dosError);
TXFILE_API void txfile_host_fail_allocation(unsigned long nth);
TXFILE_API unsigned long txfile_host_dos_calls(void);
TXFILE_API unsigned long txfile_host_allocations(void);
TXFILE_API void txfile_host_reset_counters(void);

#ifdef __cplusplus
}
#endif

#endif /* TXFILE_HOST_H */
