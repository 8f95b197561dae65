// The Windows side of the host layer: local heap, tasks, the library-wide lock, code
// pages and ANSI/OEM conversion, the WIN.INI profile, strings, resources.
// Everything in the library reaches these services through this header only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace txf {

// ---- Local heap -------------------------------------------------------------------
// Every record, state and buffer of the library comes zero-filled from the local heap.
// A block is known by a 16-bit identifier (never 0) that also remembers the kind of
// record it holds, so a handle that was never given out, was freed, or names a record
// of another kind is refused instead of being used.
enum class HeapKind : uint8_t {
    Any = 0,  // for lookups: accept any live block
    ErrorRecord,
    FileObject,
    StreamBuffer,
    TextState,
    XlatState,
    CompressState,
    MatchContext,
    FindBlock,
    ExclusionList,
    UnicodeSlot,
    Buffer,  // any other scratch buffer
};

// Allocates `size` zero-filled bytes; 0 when the budget (TXFILE_LOCAL_HEAP) is spent or
// an injected allocation fault fires.
uint16_t LocalAlloc(HeapKind kind, size_t size);
// Address of a live block of the given kind (HeapKind::Any: of any kind), or nullptr.
void *LocalLock(uint16_t id, HeapKind kind);
// Releases a block; 0 and nullptr are ignored.
void LocalFree(uint16_t id);
// Identifier of the block whose data starts at p, or 0.
uint16_t LocalHandleOf(const void *p);
// Pointer forms for internal records that are not handed to callers.
void *LocalAllocPtr(HeapKind kind, size_t size);
void LocalFreePtr(void *p);
template <class T>
T *LocalNew(HeapKind kind) {
    return static_cast<T *>(LocalAllocPtr(kind, sizeof(T)));
}

// ---- Global memory (movable blocks for the double-byte tables) -----------------------
uint32_t GlobalAlloc(size_t size);  // 0 on failure
void *GlobalLock(uint32_t handle);
void GlobalUnlock(uint32_t handle);
void GlobalFree(uint32_t handle);

// ---- Tasks and the library-wide lock -------------------------------------------------
// Each host thread is one task; ids are 16-bit. A thread's own id, and its error record,
// are given back when it ends. 0 only while all 65,535 ids are held by live threads: the
// thread then has no task (its codes are dropped) until one is free.
uint16_t GetCurrentTask();

// Held by every export for the whole call (recursive: an export may call another).
class ExportLock {
  public:
    ExportLock();
    ~ExportLock();
    ExportLock(const ExportLock &) = delete;
    ExportLock &operator=(const ExportLock &) = delete;
};

// Critical-error mode; returns the previous mode.
uint16_t SetErrorMode(uint16_t mode);

// ---- Code pages and ANSI/OEM ---------------------------------------------------------
uint16_t GetAnsiCodePage();  // TXFILE_ANSI_CP, default 1252
uint16_t GetKBCodePage();    // the OEM code page: TXFILE_OEM_CP, default 437
// The conversions work in place when src == dst.
void AnsiToOem(const char *src, char *dst);
void OemToAnsi(const char *src, char *dst);
void AnsiToOemBuff(const char *src, char *dst, uint16_t len);
void OemToAnsiBuff(const char *src, char *dst, uint16_t len);
char *AnsiUpper(char *s);  // in place, returns s
uint8_t AnsiUpperChar(uint8_t c);
const char *AnsiNext(const char *p);
const char *AnsiPrev(const char *start, const char *p);
bool IsDBCSLeadByte(uint8_t c);
// The tables behind the conversions: 256 bytes each. The character-set layer may
// install tables built from its Unicode tables (nullptr restores the built-in ones).
// The tables are copied; they are dropped (back to the built-in ones) whenever the code
// pages change (txfile_host_set_code_pages, txfile_host_reset), so install them again
// after checking GetAnsiCodePage/GetKBCodePage.
void SetAnsiOemTables(const uint8_t *ansiToOem, const uint8_t *oemToAnsi, const uint8_t *ansiUpper);
// The OEM set as Unicode, 256 entries (0: unassigned), behind the UTF-8 host names of
// DOS names; built in for 437 and 850, nullptr restores that. Dropped like the above.
void SetOemUnicodeTable(const uint16_t *oemToUnicode);

// ---- WIN.INI profile (TXFILE_WININI, read afresh on every call) -----------------------
// Copies the value (or the default) into buf, at most size-1 bytes and a NUL; gives the
// number of bytes copied.
uint16_t GetProfileString(const char *section, const char *key, const char *def, char *buf,
                          uint16_t size);
// The value's leading decimal digits (an optional sign first; 0 when the value has no
// digits), or the default when the key is missing.
int16_t GetProfileInt(const char *section, const char *key, int16_t def);

// ---- Display: the system font's character set ----------------------------------------
// False when there is no device context (TXFILE_FONT_CHARSET unset).
bool GetSystemFontCharSet(uint8_t *charSet);

// ---- Strings ---------------------------------------------------------------------------
int lstrcmpi(const char *a, const char *b);  // case-blind, through AnsiUpperChar

// ---- Resources: the message table and the library's binary resources -----------------
// Copies message `number` into buf (at most size-1 characters and a NUL); gives the count
// copied, 0 when there is no such string.
int16_t LoadString(uint16_t number, char *buf, uint16_t size);
// Binary resource of the custom type 108h by number: its bytes and size, or nullptr.
struct ResourceEntry {
    uint16_t number;
    const uint8_t *data;
    uint32_t size;
};
const uint8_t *FindResource(uint16_t number, uint32_t *size);
// Registers a table of binary resources for FindResource (idempotent; the first table
// that has a number wins). A subsystem with compiled-in resources keeps them in a
// generated resources/<name>.cpp:
//     extern const txf::ResourceEntry kUnicodeTables[] = {{1252, data1252, 512}, ...};
//     extern const size_t kUnicodeTableCount = ...;
// and registers them before its first lookup, e.g. from a function-local static:
//     static const bool once = (txf::RegisterResourceTable(kUnicodeTables,
//                                                          kUnicodeTableCount), true);
// (Registration by call, not by a static constructor: a static archive drops object
// files that nothing references.)
void RegisterResourceTable(const ResourceEntry *entries, size_t count);

// ---- Library exit ----------------------------------------------------------------------
// WEP runs these in the order added (a handler added twice runs once); the double-byte
// layer adds the release of its global tables here when it loads them.
void AddUnloadHandler(void (*handler)());

}  // namespace txf
