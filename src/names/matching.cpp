// Matching runs: TXFILEINITMATCH finds the first entry, each TXFILEGETMATCH call
// filters entries until one is accepted and looks ahead to the next one.
#include "names/matching.h"

#include <cstring>

#include "dates/file_date.h"
#include "frame/dos.h"
#include "frame/errors.h"
#include "frame/windows.h"
#include "names/names.h"
#include "txfile.h"

namespace txf {

void UnpackDosDateTime(const FindBlock *block, FileDateTime *out) {
    UnpackDosDate(PackedDosDate{block->time(), block->date()}, out);
}

namespace {

FindBlock *FindBlockOf(MatchContext *context) {
    return static_cast<FindBlock *>(LocalLock(context->findBlock, HeapKind::FindBlock));
}

// Runs one DOS find call on the run's block under critical-error mode 1; the found
// name comes back in the ANSI set.
template <class Call>
uint16_t FindCall(MatchContext *context, Call call) {
    FindBlock *block = FindBlockOf(context);
    if (!block) return ERR_INTERNAL;
    uint16_t oldMode = SetErrorMode(1);
    uint16_t dosErr = call(block->bytes);
    if (dosErr == 0) OemToAnsi(block->name(), block->name());
    SetErrorMode(oldMode);
    return dosErr ? MapDosError(dosErr) : 0;
}

// Reads the size, date and read-only bit of the found entry, which the search leaves
// until a caller takes them, under critical-error mode 1; 0 or the DOS error.
uint16_t FindDetails(MatchContext *context) {
    FindBlock *block = FindBlockOf(context);
    if (!block) return ERR_INTERNAL;
    uint16_t oldMode = SetErrorMode(1);
    uint16_t dosErr = DosFindDetails(block->bytes);
    SetErrorMode(oldMode);
    return dosErr;
}

}  // namespace

uint16_t FindFirstEntry(const char *pattern, MatchFlags flags, MatchContext *context) {
    uint16_t err = PrepareDosName(pattern);
    if (err) return err;
    return FindCall(context, [&](uint8_t *block) {
        return DosFindFirst(DosNameBuffer, SearchAttributeOf(flags) | DOS_FIND_DETAILS_ON_REQUEST,
                            block);
    });
}

uint16_t FindNextEntry(MatchContext *context) {
    return FindCall(context, [](uint8_t *block) { return DosFindNext(block); });
}

}  // namespace txf

using namespace txf;

namespace {

void ReleaseRun(uint16_t id, MatchContext *context) {
    if (FindBlock *block = FindBlockOf(context)) DosFindClose(block->bytes);
    LocalFree(context->exclusionList);
    LocalFree(context->findBlock);
    LocalFree(id);
}

// Gives back the caller's letter case for a pattern without wildcards: the found name
// takes the spelling of the pattern's name when the two are the same name.
void KeepCallersCase(const char *pattern, char *found) {
    char part[NameBufferSize];
    ExtractNamePart(pattern, part);
    size_t n = std::strlen(found);
    if (std::strlen(part) != n) return;
    for (size_t i = 0; i < n; ++i)
        if (AnsiUpperChar(static_cast<uint8_t>(part[i])) !=
            AnsiUpperChar(static_cast<uint8_t>(found[i])))
            return;
    std::memcpy(found, part, n);
}

// The context of a match handle: nullptr for 0 (nothing recorded) and for a handle
// that is not a live run (error 11 recorded).
MatchContext *LookupMatch(uint16_t match) {
    if (match == 0) return nullptr;
    auto *context = static_cast<MatchContext *>(LocalLock(match, HeapKind::MatchContext));
    if (!context) SetError(ERR_INVALID_HANDLE);
    return context;
}

void WriteLittleEndian(uint8_t *p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void FillMatchInfo(const FindBlock *block, MatchInfo *info) {
    uint8_t *bytes = reinterpret_cast<uint8_t *>(info);
    WriteLittleEndian(bytes + 2, block->size(), 4);
    FileDateTime date;
    UnpackDosDateTime(block, &date);
    std::memcpy(bytes + 6, &date, sizeof date);
    uint8_t dos = block->attribute();
    uint16_t bits = static_cast<uint16_t>((bytes[12] | bytes[13] << 8) & 0xFFC0);
    if (dos & DOS_ATTR_READONLY) bits |= FA_READONLY;
    if (dos & DOS_ATTR_HIDDEN) bits |= FA_HIDDEN;
    if (dos & DOS_ATTR_DIRECTORY) bits |= FA_DIRECTORY;
    if (dos & DOS_ATTR_SYSTEM) bits |= FA_SYSTEM;
    if (dos & DOS_ATTR_ARCHIVE) bits |= FA_ARCHIVE;
    WriteLittleEndian(bytes + 12, bits, 2);
}

}  // namespace

static_assert(sizeof(MatchInfo) == 14);

extern "C" TXFILE_API uint16_t TXFILEINITMATCH(const char *pattern, uint16_t matchFlags,
                                               const FileDateTime *latest,
                                               const FileDateTime *earliest,
                                               const char *exclusions) {
    ExportLock lock;
    if (!pattern || std::strlen(pattern) >= static_cast<size_t>(NameBufferSize)) {
        SetError(ERR_INVALID_NAME);
        return 0;
    }
    uint16_t id = LocalAlloc(HeapKind::MatchContext, sizeof(MatchContext));
    auto *context = static_cast<MatchContext *>(LocalLock(id, HeapKind::MatchContext));
    if (!context) {
        SetError(ERR_NO_MEMORY);
        return 0;
    }
    context->searchFlags = matchFlags;
    if (latest) {
        context->latest = *latest;
        context->filterFlags |= FILTER_LATEST;
    }
    if (earliest) {
        context->earliest = *earliest;
        context->filterFlags |= FILTER_EARLIEST;
    }
    if (exclusions && *exclusions) {
        size_t size = ExclusionListSize(std::strlen(exclusions));
        context->exclusionList = LocalAlloc(HeapKind::ExclusionList, size);
        auto *list =
            static_cast<char *>(LocalLock(context->exclusionList, HeapKind::ExclusionList));
        if (!list) {
            ReleaseRun(id, context);
            SetError(ERR_NO_MEMORY);
            return 0;
        }
        BuildExclusionList(exclusions, list);
        context->filterFlags |= FILTER_EXCLUDE;
    }

    // The directory put in front of every name, and the pattern DOS searches with.
    char searchPattern[NameBufferSize];
    uint16_t refusal = 0;
    if (ExtractPathPart(pattern, context->directory)) {
        std::strcpy(searchPattern, pattern);
    } else {
        if (GetDriveDirectory(0, context->directory) != 0) context->directory[0] = '\0';
        if (std::strlen(context->directory) + std::strlen(pattern) >= sizeof searchPattern)
            refusal = ERR_INVALID_NAME;
        else
            std::strcat(std::strcpy(searchPattern, context->directory), pattern);
    }
    // The caller's buffer holds 128 bytes: the directory must leave room for 8.3.
    if (std::strlen(context->directory) > MatchDirectoryMax) refusal = ERR_INVALID_PATH;
    if (refusal) {
        ReleaseRun(id, context);
        SetError(refusal);
        return 0;
    }
    context->hasWildcards = std::strpbrk(pattern, "*?") ? 1 : 0;

    context->findBlock = LocalAlloc(HeapKind::FindBlock, sizeof(FindBlock));
    FindBlock *block = FindBlockOf(context);
    if (!block) {
        ReleaseRun(id, context);
        SetError(ERR_NO_MEMORY);
        return 0;
    }
    context->pending = FindFirstEntry(searchPattern, matchFlags, context) == 0 ? 1 : 0;
    if (context->pending && !context->hasWildcards) KeepCallersCase(pattern, block->name());
    return id;
}

extern "C" TXFILE_API int16_t TXFILEGETMATCHEXTENDED(uint16_t match, char *name, MatchInfo *info) {
    ExportLock lock;
    MatchContext *context = LookupMatch(match);
    if (!context || !context->pending) return 0;
    if (!name) {
        SetError(ERR_MISC);
        return 0;
    }
    FindBlock *block = FindBlockOf(context);
    if (!block) {
        SetError(ERR_INTERNAL);
        return 0;
    }
    const char *list =
        static_cast<const char *>(LocalLock(context->exclusionList, HeapKind::ExclusionList));
    for (;;) {
        // Directory (at most MatchDirectoryMax bytes) and a name of at most 12.
        std::strcpy(name, context->directory);
        std::strncat(name, block->name(), 12);

        bool rejected = (context->searchFlags & MF_DIRECTORIES) &&
                        !(context->searchFlags & MF_FILES) &&
                        !(block->attribute() & DOS_ATTR_DIRECTORY);
        bool haveDate = false;
        FileDateTime date{};
        auto readDate = [&]() -> uint16_t {
            if (haveDate) return 0;
            uint16_t err = GetFileDate(0, name, &date);
            haveDate = err == 0;
            return err;
        };
        if (!rejected && (context->filterFlags & FILTER_LATEST)) {
            if (uint16_t err = readDate()) {
                SetError(err);
                return 0;
            }
            rejected = CompareDates(&context->latest, &date) < 0;
        }
        if (!rejected && (context->filterFlags & FILTER_EARLIEST)) {
            if (uint16_t err = readDate()) {
                SetError(err);
                return 0;
            }
            rejected = CompareDates(&context->earliest, &date) > 0;
        }
        if (!rejected && (context->filterFlags & FILTER_EXCLUDE))
            rejected = IsExcluded(block->name(), list) != 0;
        // An entry gone since the directory was listed is passed over, as the listing
        // itself would have.
        if (!rejected && info) rejected = FindDetails(context) != 0;
        if (!rejected) break;

        if (uint16_t err = FindNextEntry(context)) {
            context->pending = 0;
            SetError(err);
            return 0;
        }
    }
    ++context->matchCount;
    if (info) FillMatchInfo(block, info);
    context->pending = FindNextEntry(context) == 0 ? 1 : 0;
    return 1;
}

extern "C" TXFILE_API int16_t TXFILEGETMATCH(uint16_t match, char *name) {
    ExportLock lock;
    return TXFILEGETMATCHEXTENDED(match, name, nullptr);
}

extern "C" TXFILE_API int16_t TXFILEGETMATCHINFO(uint16_t match, uint16_t *words) {
    ExportLock lock;
    if (!words) return 0;
    MatchContext *context = LookupMatch(match);
    if (!context) return 0;
    words[0] = context->hasWildcards;
    words[1] = context->matchCount;
    return 1;
}

extern "C" TXFILE_API void TXFILEDONEMATCH(uint16_t match) {
    ExportLock lock;
    if (MatchContext *context = LookupMatch(match)) ReleaseRun(match, context);
}
