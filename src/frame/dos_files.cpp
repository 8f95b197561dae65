// DOS file handles over host file descriptors: open, create, read, write, seek, close,
// device information and file times. Devices NUL and PRN/LPT1..LPT3 are handles too.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "frame/dos.h"
#include "frame/dos_internal.h"
#include "frame/host_config.h"
#include "frame/windows.h"

namespace txf {

namespace {

constexpr uint16_t kFirstHandle = 5;  // 0..4 are DOS's standard handles

struct OpenFile {
    bool used = false;
    DeviceKind device = DeviceKind::None;
    int fd = -1;    // -1 for a device that swallows everything
    int drive = 0;  // -1: a descriptor handed over by the caller, on no drive
    bool canRead = false, canWrite = false;
    uint16_t info = 0;
    // A date and time set through the handle: it holds until the close, whatever is
    // written after it (the close writes it again, as DOS does).
    bool timeSet = false;
    time_t setTime = 0;
    // Bytes read ahead of the handle's position by one read of the descriptor for a run
    // of small reads (the stream's 4 KB refills): [aheadAt, aheadEnd) of `ahead` are the
    // next bytes of the file, as long as no write went through any handle since.
    uint8_t *ahead = nullptr;
    uint32_t aheadAt = 0, aheadEnd = 0;
    bool aheadStale = false;  // a write through another handle of the same file since
    // A pipe, FIFO or socket cannot seek back: what was read ahead of it is the stream's
    // own, which no write elsewhere changes, and dropping it would lose it.
    bool aheadKept = false;
    unsigned smallReads = 0;  // small reads in a row
    // The file the descriptor is open on, when known: a write through one handle makes
    // stale only the read-ahead of handles of the same file.
    bool known = false;
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // The kernel copies no span to this descriptor (copy_file_range refused it once):
    // spans go through memory.
    bool noCopyRange = false;
};

constexpr uint32_t kReadAhead = 64 * 1024;
constexpr uint16_t kSmallRead = 16 * 1024;

// Gives the bytes read ahead and not taken back to the descriptor, so that its position
// is the handle's again.
bool DropReadAhead(OpenFile *f) {
    const uint32_t left = f->aheadEnd - f->aheadAt;
    if (left != 0 && f->aheadKept) {
        errno = ESPIPE;  // as the seek back would fail, with the bytes kept
        return false;
    }
    f->aheadAt = f->aheadEnd = 0;
    return left == 0 || lseek(f->fd, -static_cast<off_t>(left), SEEK_CUR) >= 0;
}

// One read of the descriptor into f->ahead; the bytes it gave, or -1 (errno set).
ssize_t FillReadAhead(OpenFile *f) {
    ssize_t n;
    do {
        n = read(f->fd, f->ahead, kReadAhead);
    } while (n < 0 && errno == EINTR);
    f->aheadAt = 0;
    f->aheadEnd = n > 0 ? static_cast<uint32_t>(n) : 0;
    f->aheadStale = false;
    return n;
}

// Where the descriptor's file is known, for the handles that read ahead and those that write.
void KnowFile(OpenFile *f) {
    struct stat st;
    if (f->known || f->fd < 0 || fstat(f->fd, &st) != 0) return;
    f->known = true;
    f->regular = S_ISREG(st.st_mode);
    f->dev = st.st_dev;
    f->ino = st.st_ino;
}

void ApplyTime(int fd, time_t t) {
    struct timespec ts[2];
    ts[0].tv_sec = t;
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    futimens(fd, ts);
}

std::vector<OpenFile> &Handles() {
    static auto *handles = new std::vector<OpenFile>;  // never destroyed
    return *handles;
}

OpenFile *FileOf(uint16_t handle) {
    auto &hs = Handles();
    if (handle >= hs.size() || !hs[handle].used) return nullptr;
    return &hs[handle];
}

size_t OpenCount() {
    size_t n = 0;
    for (const OpenFile &f : Handles()) n += f.used;
    return n;
}

// The file behind `writer` has changed: the bytes other handles of it read ahead are
// stale (a handle whose file is unknown counts as the same file).
void StaleReadAheads(const OpenFile *writer, bool known, dev_t dev, ino_t ino) {
    for (OpenFile &o : Handles()) {
        if (&o == writer || !o.used || o.aheadAt == o.aheadEnd || o.aheadKept) continue;
        if (known && o.known && (o.dev != dev || o.ino != ino)) continue;
        o.aheadStale = true;
    }
}
void StaleReadAheads(OpenFile *writer) {
    KnowFile(writer);
    StaleReadAheads(writer, writer->known, writer->dev, writer->ino);
}

uint16_t TakeHandle(const OpenFile &f, uint16_t *handle) {
    auto &hs = Handles();
    if (hs.size() < kFirstHandle) hs.resize(kFirstHandle);
    uint16_t h = kFirstHandle;
    while (h < hs.size() && hs[h].used) ++h;
    if (h == hs.size()) hs.emplace_back();
    hs[h] = f;
    hs[h].used = true;
    *handle = h;
    return DOS_OK;
}

// Opens a device: NUL swallows and reads empty; a printer appends to its spool file in
// the printer folder, or behaves as NUL when there is none.
uint16_t OpenDevice(const ResolvedName &r, uint8_t accessMode, uint16_t *handle) {
    OpenFile f;
    f.device = r.device;
    f.drive = r.drive;
    f.canRead = (accessMode & 7) != 1;
    f.canWrite = (accessMode & 7) != 0;
    f.info = r.device == DeviceKind::Null ? 0x84 : 0x80;
    if (r.device == DeviceKind::Printer && Host().hasPrinterDir) {
        std::string spool = Host().printerDir + "/" + r.deviceName;
        f.fd = open(spool.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (f.fd < 0) return DosErrorFromErrno(errno);
    }
    return TakeHandle(f, handle);
}

bool ReadOnly(const struct stat &st) { return !(st.st_mode & S_IWUSR); }

// The common path of open and the creates: `create` creates a missing file, `truncate`
// empties a present one, `mustBeNew` fails on a present one.
uint16_t OpenResolved(const char *name, uint8_t accessMode, bool create, bool truncate,
                      bool mustBeNew, bool mustExist, uint16_t attributes, uint16_t *handle) {
    if (!handle) return DOS_INVALID_FUNCTION;
    *handle = 0;
    if (uint16_t fault = CountDosCall()) return fault;
    uint8_t access = accessMode & 7;
    if (access > 2) return 12;  // invalid access code
    ResolvedName r;
    if (uint16_t e = ResolveDosName(name, &r)) return e;
    if (r.given.empty() && !r.exists) return DOS_FILE_NOT_FOUND;
    if (OpenCount() >= Host().fileLimit) return DOS_TOO_MANY_FILES;
    if (r.device != DeviceKind::None) return OpenDevice(r, accessMode, handle);
    if (r.exists) {
        if (mustBeNew) return DOS_FILE_EXISTS;
        if (S_ISDIR(r.st.st_mode) || r.isRoot) return DOS_ACCESS_DENIED;
        if (!S_ISREG(r.st.st_mode)) return DOS_ACCESS_DENIED;
        // The read-only attribute holds even for a privileged host user.
        if ((access != 0 || truncate) && ReadOnly(r.st)) return DOS_ACCESS_DENIED;
    } else {
        if (mustExist) return DOS_FILE_NOT_FOUND;
    }
    // Through the resolved folder's descriptor, with no link followed: a file swapped
    // for a link since the resolution is refused, not followed. O_NONBLOCK: a file
    // swapped for a pipe must not hang the open; it is refused below.
    int flags = O_CLOEXEC | O_NONBLOCK;
    flags |= access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    int fd;
    if (r.exists) {
        fd = OpenBeneath(r.targetDir().fd.get(), r.targetName(), flags);
    } else {
        if (!create) return DOS_FILE_NOT_FOUND;
        mode_t mode = (attributes & DOS_ATTR_READONLY) ? 0444 : 0666;
        fd = OpenBeneath(r.parent.fd.get(), r.name, flags | O_CREAT | O_EXCL, mode);
    }
    if (fd < 0) return DosErrorFromErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (r.exists && (access != 0 || truncate) && ReadOnly(st))) {
        close(fd);
        return DOS_ACCESS_DENIED;
    }
    // O_NONBLOCK stays: a regular file's reads and writes do not heed it.
    if (r.exists && truncate && ftruncate(fd, 0) != 0) {
        int err = errno;
        close(fd);
        return DosErrorFromErrno(err);
    }
    if (r.exists && truncate) StaleReadAheads(nullptr, true, st.st_dev, st.st_ino);
    OpenFile f;
    f.fd = fd;
    f.known = true;
    f.regular = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.drive = r.drive;
    f.canRead = access != 1;
    f.canWrite = access != 0;
    f.info = static_cast<uint16_t>(r.drive & 0x3F);
    return TakeHandle(f, handle);
}

}  // namespace

uint16_t DosCreateFile(const char *name, uint16_t attributes, uint16_t *handle) {
    ExportLock lock;
    return OpenResolved(name, 2, true, true, false, false, attributes, handle);
}

uint16_t DosOpenFile(const char *name, uint8_t accessMode, uint16_t *handle) {
    ExportLock lock;
    return OpenResolved(name, accessMode, false, false, false, true, 0, handle);
}

// Action: low nibble for a present file (0 fail, 1 open, 2 replace), high nibble for a
// missing one (0 fail, 1 create).
uint16_t DosExtendedCreate(const char *name, uint8_t accessMode, uint16_t attributes,
                           uint16_t action, uint16_t *handle) {
    ExportLock lock;
    uint16_t ifPresent = action & 0x0F, ifMissing = (action >> 4) & 0x0F;
    if (ifPresent > 2 || ifMissing > 1 || (ifPresent == 0 && ifMissing == 0)) {
        if (handle) *handle = 0;
        return 12;
    }
    return OpenResolved(name, accessMode, ifMissing == 1, ifPresent == 2, ifPresent == 0,
                        ifMissing == 0, attributes, handle);
}

// A close that fails still gives the handle up, as close(2) does: the caller has no
// way to close it again, so keeping it would leak it.
uint16_t DosClose(uint16_t handle) {
    ExportLock lock;
    uint16_t fault = CountDosCall();
    OpenFile *f = FileOf(handle);
    if (!f) return fault ? fault : uint16_t{DOS_INVALID_HANDLE};
    if (f->fd >= 0) {
        if (f->timeSet) ApplyTime(f->fd, f->setTime);
        close(f->fd);
    }
    delete[] f->ahead;
    *f = OpenFile{};
    StagedHandleClosed(handle);
    return fault ? fault : uint16_t{DOS_OK};
}

uint16_t DosAdoptDescriptor(int fd, int drive, bool canRead, bool canWrite, uint16_t *handle) {
    ExportLock lock;
    *handle = 0;
    if (uint16_t fault = CountDosCall()) return fault;
    if (OpenCount() >= Host().fileLimit) return DOS_TOO_MANY_FILES;
    OpenFile f;
    f.fd = fd;
    f.drive = drive;
    f.canRead = canRead;
    f.canWrite = canWrite;
    f.info = drive >= 0 ? static_cast<uint16_t>(drive & 0x3F) : 0;
    return TakeHandle(f, handle);
}

namespace {

// The checks every read of a handle makes once the DOS call is counted: DOS_OK with
// *file set when bytes are to be read, else the result (DOS_OK for a device or count 0).
uint16_t ReadableFile(uint16_t handle, uint16_t count, OpenFile **file) {
    *file = nullptr;
    OpenFile *f = FileOf(handle);
    if (!f) return DOS_INVALID_HANDLE;
    if (!f->canRead) return DOS_ACCESS_DENIED;
    if (f->device != DeviceKind::None || count == 0) return DOS_OK;
    *file = f;
    return DOS_OK;
}

// The body of DosRead once the call is counted and checked, and with `at` the view
// form: where the whole count waits in the read-ahead, *at points at it there and
// nothing is copied; else *at is buf, which holds the bytes.
uint16_t ReadFile(OpenFile *f, void *buf, uint16_t count, uint16_t *got, const uint8_t **at) {
    if (!buf) return DOS_INVALID_FUNCTION;
    auto *out = static_cast<uint8_t *>(buf);
    if (f->aheadAt != f->aheadEnd && f->aheadStale && !f->aheadKept && !DropReadAhead(f))
        return DosErrorFromErrno(errno);
    // A run of small reads is served from one read of the descriptor of kReadAhead bytes
    // at a time: the same bytes, with a fraction of the system calls for the refills.
    f->smallReads = count <= kSmallRead ? f->smallReads + 1 : 0;
    if (f->smallReads >= 2 && !f->ahead) {
        f->ahead = new (std::nothrow) uint8_t[kReadAhead];
        f->aheadKept = lseek(f->fd, 0, SEEK_CUR) < 0 && errno == ESPIPE;
        KnowFile(f);
    }
    const bool readAhead = f->smallReads >= 2 && f->ahead;
    if (at && readAhead) {
        // The same first fill as the loop below would make; the count read from where it
        // lies when it is there whole.
        if (f->aheadAt == f->aheadEnd) {
            ssize_t n;
            do {
                n = FillReadAhead(f);
            } while (n < 0 && errno == EINTR);
            if (n < 0) return DosErrorFromErrno(errno);
            if (n == 0) return DOS_OK;
        }
        if (f->aheadEnd - f->aheadAt >= count) {
            *at = f->ahead + f->aheadAt;
            f->aheadAt += count;
            if (got) *got = count;
            return DOS_OK;
        }
    }
    size_t total = 0;
    while (total < count) {
        if (f->aheadAt != f->aheadEnd) {
            const uint32_t take = std::min<uint32_t>(count - total, f->aheadEnd - f->aheadAt);
            std::memcpy(out + total, f->ahead + f->aheadAt, take);
            f->aheadAt += take;
            total += take;
            continue;
        }
        ssize_t n = readAhead ? FillReadAhead(f) : read(f->fd, out + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (total) break;
            return DosErrorFromErrno(errno);
        }
        if (n == 0) break;
        if (!readAhead) total += static_cast<size_t>(n);
    }
    if (got) *got = static_cast<uint16_t>(total);
    return DOS_OK;
}

uint16_t ReadHandle(uint16_t handle, void *buf, uint16_t count, uint16_t *got, const uint8_t **at) {
    if (got) *got = 0;
    if (at) *at = static_cast<const uint8_t *>(buf);
    if (uint16_t fault = CountDosCall()) return fault;
    OpenFile *f = nullptr;
    uint16_t rc = ReadableFile(handle, count, &f);
    return f ? ReadFile(f, buf, count, got, at) : rc;
}

// A regular file on a descriptor of its own, which spans can be read from or written to.
bool SpanFile(OpenFile *f) {
    if (!f || f->device != DeviceKind::None || f->fd < 0) return false;
    KnowFile(f);
    return f->known && f->regular;
}

ssize_t PreadFully(int fd, void *buf, size_t n, off_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(fd, static_cast<uint8_t *>(buf) + done, n - done, at + done);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return done ? static_cast<ssize_t>(done) : -1;
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

uint16_t DosRead(uint16_t handle, void *buf, uint16_t count, uint16_t *got) {
    ExportLock lock;
    return ReadHandle(handle, buf, count, got, nullptr);
}

bool DosSpansPossible(uint16_t from, uint16_t to) {
    ExportLock lock;
    OpenFile *in = FileOf(from), *out = FileOf(to);
    if (!SpanFile(in) || !SpanFile(out) || !in->canRead || !out->canWrite) return false;
    if (in->dev == out->dev && in->ino == out->ino) return false;  // one file: bytes in memory
    return in->aheadAt == in->aheadEnd && !out->noCopyRange;
}

uint16_t DosReadSpan(uint16_t handle, void *buf, uint16_t count, uint8_t *tail, uint16_t tailCount,
                     uint16_t *got, DosSpan *span) {
    ExportLock lock;
    *got = 0;
    *span = DosSpan{};
    if (uint16_t fault = CountDosCall()) return fault;
    OpenFile *f = nullptr;
    uint16_t rc = ReadableFile(handle, count, &f);
    if (!f) return rc;
    if (count <= kSmallRead || tailCount > count || !SpanFile(f) || f->aheadAt != f->aheadEnd)
        return ReadFile(f, buf, count, got, nullptr);
    // Past the whole count at once; where fewer bytes follow, back, and an ordinary read.
    const off_t end = lseek(f->fd, count, SEEK_CUR);
    if (end < 0) return ReadFile(f, buf, count, got, nullptr);
    const off_t start = end - count;
    if (PreadFully(f->fd, tail, tailCount, end - tailCount) != tailCount) {
        if (lseek(f->fd, start, SEEK_SET) < 0) return DosErrorFromErrno(errno);
        return ReadFile(f, buf, count, got, nullptr);
    }
    f->smallReads = 0;  // as a read of this size
    span->handle = handle;
    span->at = static_cast<uint64_t>(start);
    span->length = count;
    *got = count;
    return DOS_OK;
}

bool DosSpanBytes(const DosSpan &span, uint32_t from, void *buf, uint32_t length) {
    ExportLock lock;
    OpenFile *f = FileOf(span.handle);
    if (f && from <= span.length && length <= span.length - from &&
        PreadFully(f->fd, buf, length, static_cast<off_t>(span.at + from)) ==
            static_cast<ssize_t>(length))
        return true;
    std::memset(buf, 0, length);
    return false;
}

uint16_t DosReadView(uint16_t handle, void *buf, uint16_t count, uint16_t *got,
                     const uint8_t **at) {
    ExportLock lock;
    return ReadHandle(handle, buf, count, got, at);
}

namespace {

// Writes up to n bytes of a span's file, from its byte `at`, at f's position: in the
// kernel where it copies between the two, else through memory. The bytes written, or
// -1 (errno set; ENODATA when the span's file no longer holds them).
ssize_t WriteFromSpan(OpenFile *f, OpenFile *src, uint64_t at, size_t n) {
    if (!f->noCopyRange) {
        auto from = static_cast<off_t>(at);
        ssize_t r;
        do {
            r = copy_file_range(src->fd, &from, f->fd, nullptr, n, 0);
        } while (r < 0 && errno == EINTR);
        if (r > 0) return r;
        if (r == 0) {
            errno = ENODATA;  // the file was cut shorter since the span was read
            return -1;
        }
        if (errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != ENOSYS &&
            errno != EBADF && errno != EPERM)
            return -1;
        f->noCopyRange = true;
    }
    uint8_t bounce[16384];
    const ssize_t got =
        PreadFully(src->fd, bounce, std::min(n, sizeof bounce), static_cast<off_t>(at));
    if (got <= 0) {
        if (got == 0) errno = ENODATA;
        return -1;
    }
    ssize_t w;
    do {
        w = write(f->fd, bounce, static_cast<size_t>(got));
    } while (w < 0 && errno == EINTR);
    return w;
}

// DosWrite of the pieces one after the other as one call (count 0 in all cuts the file).
// With `span`, the last piece's bytes are those of the span from its byte `spanFrom`
// (the piece's iov_base is unused).
uint16_t WriteHandle(uint16_t handle, const struct iovec *pieces, int n, size_t count,
                     size_t *written, const DosSpan *span = nullptr, uint32_t spanFrom = 0) {
    *written = 0;
    if (uint16_t fault = CountDosCall()) return fault;
    OpenFile *f = FileOf(handle);
    if (!f) return DOS_INVALID_HANDLE;
    if (!f->canWrite) return DOS_ACCESS_DENIED;
    OpenFile *src = span ? FileOf(span->handle) : nullptr;
    if (span && (!src || f->device != DeviceKind::None)) return DOS_INVALID_FUNCTION;
    if (f->device != DeviceKind::None) {
        if (f->fd < 0 || count == 0) {
            *written = count;
            return DOS_OK;
        }
    } else if (!DropReadAhead(f)) {
        return DosErrorFromErrno(errno);
    } else if (count == 0) {
        StaleReadAheads(f);
        off_t pos = lseek(f->fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(f->fd, pos) != 0) return DosErrorFromErrno(errno);
        return DOS_OK;
    }
    const int memoryPieces = span ? n - 1 : n;
    for (int k = 0; k < memoryPieces; ++k)
        if (!pieces[k].iov_base && pieces[k].iov_len) return DOS_INVALID_FUNCTION;
    size_t allowed = count;
    int64_t *quota =
        f->device == DeviceKind::None && f->drive >= 0 ? &Host().drives[f->drive].quota : nullptr;
    if (quota && *quota >= 0 && static_cast<int64_t>(allowed) > *quota)
        allowed = static_cast<size_t>(*quota);
    // The pieces cut to what may be written, then written on from where each write ends.
    struct iovec v[2];
    int pieceCount = 0;
    for (size_t left = allowed; pieceCount < n && left != 0; ++pieceCount) {
        v[pieceCount] = pieces[pieceCount];
        v[pieceCount].iov_len = std::min(v[pieceCount].iov_len, left);
        left -= v[pieceCount].iov_len;
    }
    size_t total = 0;
    uint64_t spanDone = 0;
    int at = 0;
    while (total < allowed) {
        while (v[at].iov_len == 0) ++at;
        ssize_t got;
        if (span && at == n - 1) {
            got = WriteFromSpan(f, src, span->at + spanFrom + spanDone, v[at].iov_len);
        } else {
            const int upTo = span ? std::min(pieceCount, n - 1) : pieceCount;
            got = upTo - at == 1 ? write(f->fd, v[at].iov_base, v[at].iov_len)
                                 : writev(f->fd, v + at, upTo - at);
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // A full disk gives a short count, as DOS does. Bytes of a span that are no
            // longer there fail the call, whatever went before them.
            const bool lost = span && at == n - 1 && errno == ENODATA;
            if (!lost && (errno == ENOSPC || errno == EDQUOT || total)) break;
            if (quota && *quota >= 0) *quota -= static_cast<int64_t>(total);
            if (total) StaleReadAheads(f);
            *written = total;
            return DosErrorFromErrno(errno);
        }
        if (got == 0) break;
        total += static_cast<size_t>(got);
        for (auto left = static_cast<size_t>(got); left != 0;) {
            const size_t k = std::min(left, v[at].iov_len);
            if (span && at == n - 1) spanDone += k;
            if (v[at].iov_base) v[at].iov_base = static_cast<uint8_t *>(v[at].iov_base) + k;
            v[at].iov_len -= k;
            left -= k;
            if (v[at].iov_len == 0 && at + 1 < pieceCount) ++at;
        }
    }
    if (quota && *quota >= 0) *quota -= static_cast<int64_t>(total);
    if (total && f->device == DeviceKind::None) StaleReadAheads(f);
    *written = total;
    return DOS_OK;
}

}  // namespace

uint16_t DosWrite(uint16_t handle, const void *buf, uint16_t count, uint16_t *written) {
    ExportLock lock;
    struct iovec one = {const_cast<void *>(buf), count};
    size_t done = 0;
    uint16_t rc = WriteHandle(handle, &one, 1, count, &done);
    if (written) *written = static_cast<uint16_t>(done);
    return rc;
}

uint16_t DosWriteTwo(uint16_t handle, const void *first, uint16_t firstCount, const void *second,
                     uint16_t secondCount, uint32_t *written) {
    ExportLock lock;
    struct iovec pieces[2] = {{const_cast<void *>(first), firstCount},
                              {const_cast<void *>(second), secondCount}};
    size_t done = 0;
    uint16_t rc = WriteHandle(handle, pieces, 2, size_t{firstCount} + secondCount, &done);
    if (written) *written = static_cast<uint32_t>(done);
    return rc;
}

uint16_t DosWriteSpan(uint16_t handle, const void *first, uint16_t firstCount, const DosSpan &span,
                      uint32_t from, uint32_t length, uint32_t *written) {
    ExportLock lock;
    *written = 0;
    if (from > span.length || length > span.length - from) return DOS_INVALID_FUNCTION;
    struct iovec pieces[2] = {{const_cast<void *>(first), firstCount}, {nullptr, length}};
    const int n = firstCount ? 2 : 1;
    size_t done = 0;
    uint16_t rc = WriteHandle(handle, firstCount ? pieces : pieces + 1, n,
                              size_t{firstCount} + length, &done, &span, from);
    *written = static_cast<uint32_t>(done);
    return rc;
}

uint16_t DosSeek64(uint16_t handle, uint8_t method, int64_t offset, uint64_t *newPos) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    OpenFile *f = FileOf(handle);
    if (!f) return DOS_INVALID_HANDLE;
    if (method > 2) return DOS_INVALID_FUNCTION;
    if (f->fd < 0 || f->device != DeviceKind::None) {
        if (newPos) *newPos = 0;
        return DOS_OK;
    }
    if (!DropReadAhead(f)) return DosErrorFromErrno(errno);
    int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END;
    off_t pos = lseek(f->fd, static_cast<off_t>(offset), whence);
    if (pos < 0) return DosErrorFromErrno(errno);
    if (newPos) *newPos = static_cast<uint64_t>(pos);
    return DOS_OK;
}

// DOS's 32-bit pointer cannot name a position past 4 GiB - 1: such a move is refused
// and the pointer stays where it was, rather than a wrapped position being given.
uint16_t DosSeek(uint16_t handle, uint8_t method, int32_t offset, uint32_t *newPos) {
    ExportLock lock;
    OpenFile *f = FileOf(handle);
    // The handle's own position, to go back to: what was read ahead goes back first.
    if (f && f->fd >= 0 && f->device == DeviceKind::None && !f->aheadKept && !DropReadAhead(f))
        return DosErrorFromErrno(errno);
    off_t before = f && f->fd >= 0 && f->device == DeviceKind::None ? lseek(f->fd, 0, SEEK_CUR) : 0;
    uint64_t pos = 0;
    uint16_t rc = DosSeek64(handle, method, offset, &pos);
    if (rc != DOS_OK) return rc;
    if (pos > UINT32_MAX) {
        lseek(f->fd, before, SEEK_SET);
        return DOS_SEEK_ERROR;
    }
    if (newPos) *newPos = static_cast<uint32_t>(pos);
    return DOS_OK;
}

uint16_t DosGetDeviceInfo(uint16_t handle, uint16_t *info) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    OpenFile *f = FileOf(handle);
    if (!f) return DOS_INVALID_HANDLE;
    if (info) *info = f->info;
    return DOS_OK;
}

uint16_t DosSetDeviceInfo(uint16_t handle, uint16_t info) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    OpenFile *f = FileOf(handle);
    if (!f) return DOS_INVALID_HANDLE;
    if (!(f->info & 0x80)) return DOS_INVALID_FUNCTION;  // only devices take it
    f->info = static_cast<uint16_t>((f->info & 0xFF00) | 0x80 | (info & 0x7F));
    return DOS_OK;
}

uint16_t DosGetFileTime(uint16_t handle, uint16_t *time, uint16_t *date) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    OpenFile *f = FileOf(handle);
    if (!f) return DOS_INVALID_HANDLE;
    time_t t = std::time(nullptr);
    struct stat st;
    if (f->timeSet)
        t = f->setTime;
    else if (f->device == DeviceKind::None && fstat(f->fd, &st) == 0)
        t = st.st_mtime;
    uint16_t tm, dt;
    PackDosTime(t, &tm, &dt);
    if (time) *time = tm;
    if (date) *date = dt;
    return DOS_OK;
}

uint16_t DosSetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
    ExportLock lock;
    if (uint16_t fault = CountDosCall()) return fault;
    OpenFile *f = FileOf(handle);
    if (!f) return DOS_INVALID_HANDLE;
    if (f->device != DeviceKind::None) return DOS_OK;
    struct tm tm {};
    tm.tm_year = (date >> 9) + 80;
    tm.tm_mon = ((date >> 5) & 0x0F) - 1;
    tm.tm_mday = date & 0x1F;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 0x3F;
    tm.tm_sec = (time & 0x1F) * 2;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1)) return DOS_GENERAL_FAILURE;
    struct timespec ts[2];
    ts[0].tv_sec = t;
    ts[0].tv_nsec = 0;
    ts[1] = ts[0];
    if (futimens(f->fd, ts) != 0) return DosErrorFromErrno(errno);
    f->timeSet = true;
    f->setTime = t;
    return DOS_OK;
}

}  // namespace txf
