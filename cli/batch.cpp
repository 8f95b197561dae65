#include "batch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "atomic_write.h"
#include "batch_plan.h"
#include "cli_util.h"
#include "commands.h"
#include "host_names.h"
#include "local_file.h"
#include "name_map.h"
#include "transfer_one.h"
#include "transfer_report.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace cli {

namespace {

// What one job left for the parent, in memory the worker processes share with it: small,
// since every job writes its own; the texts of failures lie apart, in pages that only a
// failure touches.
struct Slot {
    int state;  // 0 not run, 1 succeeded, 2 failed (read after the workers ended)
    uint64_t bytes;
    char leaf[64];  // receive: the name the file took in its folder (UTF-8)
};
constexpr size_t kErrorSize = 512;

// The next job to take, then a slot per job, then a failure text per job.
struct Board {
    std::atomic<size_t> next;
    size_t count;
    Slot *slots() { return reinterpret_cast<Slot *>(this + 1); }
    char *error(size_t i) { return reinterpret_cast<char *>(slots() + count) + i * kErrorSize; }
    static size_t Bytes(size_t n) { return sizeof(Board) + n * (sizeof(Slot) + kErrorSize); }
};

void Copy(char *dest, size_t size, const std::string &s) {
    std::snprintf(dest, size, "%s", s.c_str());
}

std::string LeafOf(const std::string &name, const char *separators) {
    size_t cut = name.find_last_of(separators);
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

uint64_t SizeOf(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

int ReceiveJob(const BatchJob &j, const TransferOptions &o, Slot *slot) {
    int in = open(j.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return HostOpenFailure("receive", j.source, errno);
    struct stat st {};
    uint64_t total =
        fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    WholeFileTarget t;
    t.kind = WholeFileTarget::Kind::DosName;
    // The name the plan chose; another program that took it meanwhile makes the commit
    // number it further.
    t.dos = j.dosDir + j.localName;
    t.shown = j.hostRel;
    t.newName = j.freshDir;
    AtomicFile file;
    int status = file.open("receive", t, false, false);
    if (status == EXIT_OK) {
        TransferOptions jo = o;
        jo.file = j.hostRel;
        jo.stream = j.source;  // what the messages about the input name
        status = ReceiveOne(in, total, file.handle(), jo);
        std::string taken;
        if (status == EXIT_OK)
            status = file.commit(
                "receive", TXFILE_STAGED_NUMBERED | (o.sync ? TXFILE_STAGED_SYNC : 0), &taken);
        else
            file.abort("receive");
        if (status == EXIT_OK) {
            // A claimed name is a new one, as the library made it: upper case.
            Copy(slot->leaf, sizeof slot->leaf, FromLibraryName(LeafOf(taken, "\\:")));
            // The map's local name is the file's path in DIR (the host layer resolves
            // DOS names in the OEM set, which the library's name is not).
            slot->bytes = SizeOf(o.outputDir + "/" + j.localRel + slot->leaf);
        }
    }
    close(in);
    return status;
}

int SendJob(const BatchJob &j, const TransferOptions &o, FolderDrive *drive, Slot *slot) {
    uint16_t in = 0;
    uint64_t size = 0;
    std::string inPath;
    if (int status = OpenSource("send", j.source, &in, &size, &inPath)) return status;
    WholeFileTarget t;
    AtomicFile out;
    int status = EXIT_OK;
    if (j.freshDir) {
        // A stream of its own in a folder the run made: a new name, claimed at the commit,
        // never looked up before.
        std::error_code ec;
        const std::filesystem::path path = std::filesystem::absolute(j.outPath, ec);
        t.kind = WholeFileTarget::Kind::HostPath;
        t.shown = j.outPath;
        t.leaf = path.filename().string();
        t.dos = ec ? std::string() : drive->mount("send", path.parent_path().string());
        t.newName = true;
        if (t.dos.empty()) status = EXIT_LIBRARY;
    } else {
        status = ResolveTarget("send", j.outPath, false, drive, &t);
    }
    if (status == EXIT_OK) status = out.open("send", t, false, false);
    if (status == EXIT_OK) {
        TransferOptions jo = o;
        jo.file = j.source;
        jo.stream = j.outPath;
        StreamSink sink;
        sink.handle = out.handle();
        status = SendOne(in, size, sink, jo);
    }
    TXFILEERRORCLEAR();
    if (!TXFILECLOSE(in) && status == EXIT_OK) status = LibraryFailure();
    if (out.handle() != 0) {
        if (status == EXIT_OK)
            status = out.commit("send",
                                static_cast<uint16_t>((t.newName ? TXFILE_STAGED_NO_REPLACE : 0) |
                                                      (o.sync ? TXFILE_STAGED_SYNC : 0)));
        else
            out.abort("send");
    }
    if (status == EXIT_OK) slot->bytes = SizeOf(j.outPath);
    return status;
}

// Runs jobs from the board until none is left. The messages of a job go to standard
// error as they come, and the first of them into its slot for the map: standard error
// is a memory file while the jobs run, looked at only when a job wrote to it.
void Work(const std::vector<BatchJob> &jobs, const TransferOptions &o, Board *board) {
    FolderDrive drive;
    int messages = memfd_create("txfile-messages", MFD_CLOEXEC);
    int realErr = messages >= 0 ? dup(STDERR_FILENO) : -1;
    if (realErr < 0 && messages >= 0) {
        close(messages);
        messages = -1;
    }
    if (messages >= 0) dup2(messages, STDERR_FILENO);
    for (size_t i; (i = board->next.fetch_add(1)) < jobs.size();) {
        const BatchJob &j = jobs[i];
        Slot *slot = &board->slots()[i];
        char *error = board->error(i);
        if (!j.failure.empty()) {
            Copy(error, kErrorSize, j.failure);
            slot->state = 2;
            continue;
        }
        int status = o.direction == Direction::Receive ? ReceiveJob(j, o, slot)
                                                       : SendJob(j, o, &drive, slot);
        const off_t wrote = messages >= 0 ? lseek(messages, 0, SEEK_CUR) : 0;
        if (wrote > 0) {
            std::string text(static_cast<size_t>(wrote), '\0');
            ssize_t n = pread(messages, text.data(), text.size(), 0);
            text.resize(n > 0 ? static_cast<size_t>(n) : 0);
            ftruncate(messages, 0);
            lseek(messages, 0, SEEK_SET);
            WriteFully(realErr, text.data(), text.size());
            // The first message says what failed; "txfile: COMMAND: " is left out.
            std::string first = text.substr(0, text.find('\n'));
            size_t cut = first.find(": ", first.find(": ") + 2);
            if (first.rfind("txfile: ", 0) == 0 && cut != std::string::npos)
                first = first.substr(cut + 2);
            Copy(error, kErrorSize, first.empty() ? "failed" : first);
        }
        if (status != EXIT_OK && wrote <= 0) Copy(error, kErrorSize, "failed");
        slot->state = status == EXIT_OK ? 1 : 2;
    }
    if (messages >= 0) {
        dup2(realErr, STDERR_FILENO);
        close(messages);
        close(realErr);
    }
}

int WriteMap(const TransferOptions &o, const std::vector<MapRow> &rows) {
    FolderDrive drive;
    WholeFileTarget t;
    AtomicFile file;
    int status = ResolveTarget(o.direction == Direction::Receive ? "receive" : "send", o.mapFile,
                               false, &drive, &t);
    if (status == EXIT_OK) status = file.open("receive", t, false, false);
    if (status != EXIT_OK) return status;
    std::string text = FormatMap(rows, MapIsJson(o.mapFile));
    for (size_t at = 0; at < text.size();) {
        uint16_t len = static_cast<uint16_t>(std::min<size_t>(32768, text.size() - at)), put = 0;
        TXFILEERRORCLEAR();
        if (!TXFILEWRITE(file.handle(), text.data() + at, len, &put) || put != len) {
            FileFailure("receive", o.mapFile, std::string(), Wanted::NewFile);
            file.abort("receive");
            return EXIT_LIBRARY;
        }
        at += len;
    }
    return file.commit("receive", o.sync ? TXFILE_STAGED_SYNC : 0);
}

}  // namespace

int RunBatch(const TransferOptions &options) {
    TransferOptions o = options;
    o.noProgress = true;  // one bar per file would only scroll
    o.progress = false;
    const char *command = o.direction == Direction::Receive ? "receive" : "send";
    // A map that could not be written is found out before any file is moved.
    if (!o.mapFile.empty() && o.direction == Direction::Receive) {
        FolderDrive drive;
        WholeFileTarget t;
        if (int s = ResolveTarget(command, o.mapFile, false, &drive, &t)) return s;
    }
    BatchPlan plan;
    if (int s = PlanBatch(o, &plan)) return s;
    const size_t n = plan.jobs.size();
    const size_t bytes = Board::Bytes(n);
    void *mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        return HostError(command, std::string("no memory for the jobs: ") + std::strerror(errno));
    auto *board = new (mem) Board{};  // the slots are zero-filled: none run
    board->next = 0;
    board->count = n;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    size_t workers = o.jobs ? o.jobs : static_cast<size_t>(cores > 0 ? cores : 1);
    workers = std::max<size_t>(1, std::min(workers, n));
    std::fflush(nullptr);
    if (workers == 1) {
        Work(plan.jobs, o, board);
    } else {
        // Processes, each with a library of its own: the library's one lock never makes
        // one file wait for another.
        std::vector<pid_t> pids;
        const pid_t parent = getpid();
        for (size_t w = 0; w < workers; ++w) {
            pid_t pid = fork();
            if (pid == 0) {
                // A job ends with the command, however it ends (kill -9 too): SIGTERM
                // removes what it staged, as it does for the command itself.
                prctl(PR_SET_PDEATHSIG, SIGTERM);
                if (getppid() != parent) _exit(1);
                Work(plan.jobs, o, board);
                std::fflush(nullptr);
                _exit(0);
            }
            if (pid < 0) {
                HostError(command, std::string("cannot start a job: ") + std::strerror(errno));
                break;
            }
            pids.push_back(pid);
        }
        if (pids.empty()) Work(plan.jobs, o, board);
        for (pid_t pid : pids) {
            int ws = 0;
            while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
            }
        }
    }
    std::vector<MapRow> rows;
    size_t failed = 0;
    for (size_t i = 0; i < n; ++i) {
        const Slot &s = board->slots()[i];
        MapRow r;
        r.host = plan.jobs[i].hostRel;
        r.local = s.state == 1 ? plan.jobs[i].localRel + s.leaf : "";
        r.bytes = s.bytes;
        r.result = s.state == 1   ? "ok"
                   : s.state == 2 ? board->error(i)
                                  : "not done (its job ended)";
        if (s.state != 1) ++failed;
        if (o.direction == Direction::Send) {
            // A send's map reads the other way: the stream is the host's name.
            r.local = plan.jobs[i].localRel;
        }
        rows.push_back(std::move(r));
    }
    munmap(mem, bytes);
    if (plan.drive) txfile_host_unmount(plan.drive);
    // Folders that hold nothing have rows of their own (their names end in "/"); one
    // that could not be made fails the command as a file does.
    size_t foldersFailed = 0;
    for (const BatchJob &f : plan.emptyFolders) {
        MapRow r;
        r.host = f.hostRel;
        r.local = f.failure.empty() ? f.localRel : "";
        r.result = f.failure.empty() ? "ok" : f.failure;
        if (!f.failure.empty()) ++foldersFailed;
        if (o.direction == Direction::Receive) rows.push_back(std::move(r));
    }
    int status = failed || foldersFailed ? EXIT_LIBRARY : EXIT_OK;
    if (!o.mapFile.empty() && o.direction == Direction::Receive)
        if (int s = WriteMap(o, rows)) status = s;
    if (failed) std::fprintf(stderr, "txfile: %s: %zu of %zu files failed\n", command, failed, n);
    return status;
}

}  // namespace cli
