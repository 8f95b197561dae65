// txfile send / txfile receive: the main job. Send reads a local file through the
// library's layers and writes the stream; receive takes a stream and writes the local
// file through them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "host_names.h"
#include "progress.h"
#include "transfer.h"
#include "txfile.h"
#include "txfile_host.h"

namespace fs = std::filesystem;

namespace {

const char kSendHelp[] =
    "usage: txfile send [options] FILE\n"
    "\n"
    "Reads the local FILE through the library and writes the stream it gives to standard\n"
    "output (or to OUT). FILE is a path on this machine, or a DOS name on a mounted drive\n"
    "(D:\\OUT\\REPORT.TXT with --drive D=DIR).\n"
    "\n"
    "Options:\n"
    "  -o OUT, --output=OUT  write the stream to OUT instead of standard output\n"
    "  --host=KIND           the host's kind of text, FILE being PC text (CR LF lines):\n"
    "                        unix (LF lines), dos (CR LF, no final Ctrl-Z), mac (CR\n"
    "                        lines), records (record framing, one record a line)\n"
    "  --text=dos            FILE is DOS text: CR LF lines become LF, a Ctrl-Z ends it\n"
    "  --text=unix           FILE has LF lines: they go out as CR LF\n"
    "  --text-flags=HEX      the text-mode flags themselves (added to --text)\n"
    "  --tab=N               columns between tab stops for the text mode (8)\n"
    "  --compress=METHOD     hand out the file compressed: spaces (1), repeats (2),\n"
    "                        text (4: spaces, then the adaptive code), raw (8: the\n"
    "                        adaptive code over the bytes), or records (32: each line\n"
    "                        as a length word and its bytes; lines end as --text-flags\n"
    "                        0004, 0008 or 0010 say, else the file is one record)\n"
    XLAT_OPTIONS_HELP
    "  --drive L=DIR         mount drive L: on the host directory DIR (repeatable)\n"
    "  --progress            always show the progress bar on standard error\n"
    "  --no-progress         never show it (the default shows it on a terminal when the\n"
    "                        transfer takes more than a second)\n"
    "\n"
    "Text-mode flags (hexadecimal, for --text-flags; reading uses these):\n"
    "  0002 tabs become spaces    0004 CR ends a line    0008 LF ends a line\n"
    "  0010 CR LF ends a line     0100 Ctrl-Z ends the file\n"
    "  0800 a CR is a whole line end   1000 drop LF   8000 drop CR\n"
    "\n"
    "Examples:\n"
    "  $ txfile send --host=unix NOTES.TXT -o notes.lf\n"
    "  $ txfile send --text=dos notes.txt -o notes-lf.txt\n"
    "  $ txfile send --text-flags=0x8000 report.txt | wc -l\n"
    "  $ txfile send --compress=raw data.bin -o data.cmp\n";

const char kReceiveHelp[] =
    "usage: txfile receive [options] FILE\n"
    "       txfile receive [options] --host-name NAME\n"
    "\n"
    "Reads a stream from standard input (or from IN) and writes the local FILE through\n"
    "the library. FILE is a path on this machine or a DOS name on a mounted drive. A new\n"
    "or replaced file appears only once it is complete.\n"
    "\n"
    "Options:\n"
    "  -i IN, --input=IN     read the stream from IN instead of standard input\n"
    "  --append              add to the end of FILE (a final Ctrl-Z is taken back when\n"
    "                        the text mode writes one at close)\n"
    "  --no-clobber          fail when FILE exists; with --host-name, take the first free\n"
    "                        numbered name instead (REPORT00.TXT, REPORT01.TXT, ...)\n"
    "  --host-name NAME      the file's name on the host: it is received into the local\n"
    "                        8.3 name made from NAME (printed) in the current directory;\n"
    "                        only the part after NAME's last \"/\", \"\\\" or \":\" counts\n"
    "  --keep-path           with --host-name: keep NAME's path part up to its last \"\\\"\n"
    "                        or \":\" as a DOS path (it stays inside the mounted drives)\n"
    "  --host=KIND           the host's kind of text, as for send: FILE gets CR LF lines\n"
    "  --text=dos            write DOS text: LF lines become CR LF\n"
    "  --text=unix           write LF lines: the CR of CR LF is dropped\n"
    "  --text-flags=HEX      the text-mode flags themselves (added to --text)\n"
    "  --tab=N               columns between tab stops for the text mode (8)\n"
    "  --compress=METHOD     the stream is compressed by METHOD (as for send); FILE gets\n"
    "                        its expansion\n"
    XLAT_OPTIONS_HELP
    "  --drive L=DIR         mount drive L: on the host directory DIR (repeatable)\n"
    "  --progress, --no-progress   as for send\n"
    "\n"
    "Text-mode flags (hexadecimal, for --text-flags; writing uses these):\n"
    "  0001 spaces become tabs    0002 tab stops    0200 a Ctrl-Z at close\n"
    "  0400 drop trailing spaces  1000 drop LF      4000 CR before a lone LF\n"
    "  8000 drop CR\n"
    "\n"
    "Examples:\n"
    "  $ txfile receive --host=mac -i notes.cr NOTES.TXT\n"
    "  $ txfile receive --text=dos -i notes.txt notes-dos.txt\n"
    "  $ printf 'one\\ntwo\\n' | txfile receive --text-flags=0x4000 out.txt\n"
    "  $ txfile receive --compress=raw -i data.cmp data.bin\n"
    "  $ txfile receive --host-name 'USER.LONG-REPORT.TEXT' --no-clobber -i report.txt\n"
    "  USERLONG.TEX\n";

// Bytes moved per library call (whole 4 KB blocks, as many as a call takes) and per
// host read or write: one call's worth keeps the buffer in the processor's cache.
constexpr uint16_t kCallBytes = 15 * 4096;
constexpr size_t kHostBlock = kCallBytes;

// ---- Cleanup of what a transfer made, also when a signal ends it ---------------------

// Paths a transfer created and removes again; kept as C strings for the signal handler.
char g_stagedFile[4096];
char g_stagingDir[4096];

void RemoveStaging() {
    if (g_stagedFile[0]) unlink(g_stagedFile);
    if (g_stagingDir[0]) rmdir(g_stagingDir);
    g_stagedFile[0] = g_stagingDir[0] = '\0';
}

extern "C" void OnSignal(int sig) {
    if (g_stagedFile[0]) unlink(g_stagedFile);
    if (g_stagingDir[0]) rmdir(g_stagingDir);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

void CatchSignals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, OnSignal);
}

void Remember(char *slot, const fs::path &p) {
    std::snprintf(slot, sizeof g_stagedFile, "%s", p.c_str());
}

// ---- Local files -----------------------------------------------------------------

bool IsDosName(const std::string &s) {
    return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

bool DriveMounted(char letter) {
    char root[4] = {letter, ':', '\\', '\0'};
    char host[4096];
    return txfile_host_resolve(root, host, sizeof host) == 0;
}

// A drive letter nobody uses, for the folder of a local file.
char SpareDrive() {
    for (char l = 'Z'; l >= 'D'; --l)
        if (!DriveMounted(l)) return l;
    return '\0';
}

std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A private folder beside `near` (or in the temporary folder when that cannot be), for
// the name the library works on.
bool MakeStagingDir(const fs::path &near, fs::path *dir) {
    for (const fs::path &base : {near, fs::temp_directory_path()}) {
        std::string templ = (base / ".txfile-XXXXXX").string();
        if (mkdtemp(templ.data())) {
            *dir = templ;
            Remember(g_stagingDir, *dir);
            return true;
        }
    }
    return false;
}

int HostError(const char *command, const std::string &what) {
    std::fprintf(stderr, "txfile: %s: %s\n", command, what.c_str());
    return EXIT_LIBRARY;
}

std::string Quoted(const fs::path &p) {
    std::string q(1, '\'');
    q += p.string();
    q += '\'';
    return q;
}

// How the library reaches a local file.
struct LocalName {
    std::string dos;  // the name handed to the library
    char drive = 0;   // the spare drive mounted for it, or 0
    fs::path target;  // where the file is on this machine ("" for a DOS name)
    fs::path staged;  // the library's file when it is not `target` itself
    bool linked = false;  // `staged` is a second name of `target`
};

void Unmount(LocalName *n) {
    if (n->drive) txfile_host_unmount(n->drive);
    n->drive = 0;
}

bool MountFor(const char *command, const fs::path &dir, LocalName *n) {
    n->drive = SpareDrive();
    if (!n->drive || txfile_host_mount(n->drive, dir.c_str()) != 0) {
        n->drive = 0;
        HostError(command, "no spare drive letter for " + Quoted(dir));
        return false;
    }
    return true;
}

// The name under which send reads a host file: the file's own name when the library
// finds exactly this file by it, else a short second name in a private folder.
int NameForSend(const std::string &typed, LocalName *n) {
    std::error_code ec;
    fs::path file = fs::canonical(typed, ec);
    if (ec) return HostError("send", Quoted(typed) + ": " + ec.message());
    if (!fs::is_regular_file(file, ec)) return HostError("send", Quoted(typed) + " is not a regular file");
    n->target = file;
    if (!MountFor("send", file.parent_path(), n)) return EXIT_LIBRARY;
    std::string dos = std::string(1, n->drive) + ":" + Upper(cli::ToLibraryName(file.filename().string()));
    char host[4096];
    TXFILEERRORCLEAR();
    if (TXFILEVALIDATEFILENAME(dos.data()) && txfile_host_resolve(dos.c_str(), host, sizeof host) == 0 &&
        fs::equivalent(host, file, ec)) {
        n->dos = dos;
        TXFILEERRORCLEAR();
        return EXIT_OK;
    }
    TXFILEERRORCLEAR();
    Unmount(n);
    fs::path dir;
    if (!MakeStagingDir(file.parent_path(), &dir)) return HostError("send", "cannot make a private folder");
    n->staged = dir / "SEND.DAT";
    if (link(file.c_str(), n->staged.c_str()) != 0) {
        int err = errno;
        n->staged.clear();
        RemoveStaging();
        return HostError("send", Quoted(typed) + " has no 8.3 name and cannot be linked to one: " +
                                     std::strerror(err));
    }
    Remember(g_stagedFile, n->staged);
    n->linked = true;
    if (!MountFor("send", dir, n)) return EXIT_LIBRARY;
    n->dos = std::string(1, n->drive) + ":SEND.DAT";
    return EXIT_OK;
}

// Receive writes into a private folder beside the target and moves the finished file
// into place, so the file lands under exactly the name typed and only when complete.
int NameForReceive(const std::string &typed, const cli::TransferOptions &o, LocalName *n) {
    std::error_code ec;
    fs::path target = fs::absolute(typed, ec);
    fs::path parent = target.parent_path();
    if (ec || !fs::is_directory(parent, ec)) return HostError("receive", "no such directory " + Quoted(parent));
    bool exists = fs::exists(fs::symlink_status(target, ec));
    if (exists && !fs::is_regular_file(target, ec))
        return HostError("receive", Quoted(typed) + " is not a regular file");
    if (exists && o.noClobber) return HostError("receive", Quoted(typed) + " already exists (--no-clobber)");
    n->target = target;
    fs::path dir;
    if (!MakeStagingDir(parent, &dir) || !fs::equivalent(dir.parent_path(), parent, ec)) {
        RemoveStaging();
        return HostError("receive", "cannot write in " + Quoted(parent));
    }
    n->staged = dir / "RECEIVE.DAT";
    if (o.append && exists) {
        if (link(fs::canonical(target).c_str(), n->staged.c_str()) != 0) {
            int err = errno;
            RemoveStaging();
            return HostError("receive", "cannot append to " + Quoted(typed) + ": " + std::strerror(err));
        }
        n->linked = true;
    }
    Remember(g_stagedFile, n->staged);
    if (!MountFor("receive", dir, n)) return EXIT_LIBRARY;
    n->dos = std::string(1, n->drive) + ":RECEIVE.DAT";
    return EXIT_OK;
}

// Moves a finished file into place; false after reporting.
bool Finish(const LocalName &n, bool noClobber) {
    if (n.staged.empty() || n.linked) return true;
    std::error_code ec;
    if (fs::exists(n.target, ec)) {
        fs::permissions(n.staged, fs::status(n.target, ec).permissions(), ec);
    }
    if (noClobber) {
        if (link(n.staged.c_str(), n.target.c_str()) != 0) {
            HostError("receive", Quoted(n.target) + ": " + std::strerror(errno));
            return false;
        }
        return true;  // the staged name goes with the cleanup
    }
    if (rename(n.staged.c_str(), n.target.c_str()) != 0) {
        HostError("receive", Quoted(n.target) + ": " + std::strerror(errno));
        return false;
    }
    g_stagedFile[0] = '\0';
    return true;
}

// ---- Streams on this machine --------------------------------------------------------

ssize_t ReadSome(int fd, char *p, size_t n) {
    for (;;) {
        ssize_t r = read(fd, p, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

// ---- The two commands ---------------------------------------------------------------

int Parse(const char *command, const char *help, int argc, char **argv, cli::TransferOptions *o) {
    std::vector<std::string> args;
    std::string shortStream;
    // -o OUT / -i IN are the one-letter forms of --output / --input.
    std::vector<char *> rest;
    const char *shortFlag = o->direction == cli::Direction::Send ? "-o" : "-i";
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], shortFlag) == 0) {
            if (i + 1 >= argc) return cli::UsageError(command, "%s needs a file", shortFlag);
            o->stream = argv[++i];
            continue;
        }
        rest.push_back(argv[i]);
    }
    cli::Options options(command, help);
    options.value(o->direction == cli::Direction::Send ? "output" : "input", &shortStream)
        .values("drive", &o->drives)
        .flag("progress", &o->progress)
        .flag("no-progress", &o->noProgress);
    const bool receive = o->direction == cli::Direction::Receive;
    if (receive)
        options.flag("append", &o->append)
            .flag("no-clobber", &o->noClobber)
            .value("host-name", &o->hostName)
            .flag("keep-path", &o->keepPath);
    cli::AddLayerOptions(options, &o->layers);
    int status = options.parse(static_cast<int>(rest.size()), rest.data(), &args, receive ? 0 : 1, 1);
    if (status >= 0) return status;
    if (receive && args.empty() == o->hostName.empty())
        return cli::UsageError(command, args.empty() ? "missing arguments"
                                                     : "FILE or --host-name, not both");
    if (o->keepPath && o->hostName.empty())
        return cli::UsageError(command, "--keep-path goes with --host-name");
    if (!shortStream.empty()) o->stream = shortStream;
    if (!args.empty()) o->file = args[0];
    if (int s = cli::ResolveLayerOptions(command, o->direction, &o->layers)) return s;
    for (const std::string &spec : o->drives)
        if (int s = cli::MountDriveOption(command, spec)) return s;
    return -1;
}

int RunSend(int argc, char **argv) {
    cli::TransferOptions o;
    o.direction = cli::Direction::Send;
    if (int status = Parse("send", kSendHelp, argc, argv, &o); status >= 0) return status;
    CatchSignals();

    LocalName name;
    if (IsDosName(o.file)) {
        name.dos = cli::ToLibraryName(o.file);
    } else if (int status = NameForSend(o.file, &name)) {
        Unmount(&name);
        RemoveStaging();
        return status;
    }

    int out = STDOUT_FILENO;
    if (!o.stream.empty() && o.stream != "-") {
        struct stat in {}, dst {};
        if (!name.target.empty() && stat(o.stream.c_str(), &dst) == 0 &&
            stat(name.target.c_str(), &in) == 0 && in.st_dev == dst.st_dev && in.st_ino == dst.st_ino) {
            RemoveStaging();
            return HostError("send", Quoted(o.stream) + " is the file being sent");
        }
        out = open(o.stream.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out < 0) {
            RemoveStaging();
            return HostError("send", Quoted(o.stream) + ": " + std::strerror(errno));
        }
    }

    int status = EXIT_OK;
    TXFILEERRORCLEAR();
    uint16_t h = TXFILEOPEN(name.dos.data(), 0);
    if (h == 0 || !cli::ApplyLayers(h, o.layers)) {
        status = cli::LibraryFailure();
    } else {
        cli::ProgressBar bar(TXFILEGETSIZE(h), o.progress, o.noProgress);
        std::vector<char> buf(kHostBlock);
        for (bool end = false; !end && status == EXIT_OK;) {
            size_t fill = 0;
            while (fill + kCallBytes <= buf.size()) {
                uint16_t got = 0;
                if (!TXFILEREAD(h, buf.data() + fill, kCallBytes, &got)) {
                    status = cli::LibraryFailure();
                    break;
                }
                if (got == 0) {
                    end = true;
                    break;
                }
                fill += got;
            }
            if (status == EXIT_OK && !cli::WriteFully(out, buf.data(), fill))
                status = HostError("send", std::string("writing the stream: ") + std::strerror(errno));
            bar.update(TXFILEGETBYTESREAD(h, 0));
        }
        if (status == EXIT_OK) bar.finish(TXFILEGETBYTESREAD(h, 0));
    }
    if (h != 0 && !TXFILECLOSE(h) && status == EXIT_OK) status = cli::LibraryFailure();
    if (out != STDOUT_FILENO && close(out) != 0 && status == EXIT_OK)
        status = HostError("send", Quoted(o.stream) + ": " + std::strerror(errno));
    Unmount(&name);
    RemoveStaging();
    return status;
}

int RunReceive(int argc, char **argv) {
    cli::TransferOptions o;
    o.direction = cli::Direction::Receive;
    if (int status = Parse("receive", kReceiveHelp, argc, argv, &o); status >= 0) return status;
    CatchSignals();

    int in = STDIN_FILENO;
    if (!o.stream.empty() && o.stream != "-") {
        in = open(o.stream.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return HostError("receive", Quoted(o.stream) + ": " + std::strerror(errno));
    }
    if (o.layers.crNeedsLf) {
        int converted = -1;
        int status = cli::GiveEachCrItsLf("receive", in, &converted);
        if (in != STDIN_FILENO) close(in);
        if (status != EXIT_OK) return status;
        in = converted;
    }
    uint64_t total = 0;
    struct stat st {};
    if (fstat(in, &st) == 0 && S_ISREG(st.st_mode)) total = static_cast<uint64_t>(st.st_size);

    LocalName name;
    if (!o.hostName.empty()) {
        // The library makes the local name; it is a DOS name from the current directory.
        if (int status = MakeLocalNameFor("receive", cli::ToLibraryName(o.hostName), o.keepPath,
                                          o.noClobber, &name.dos)) {
            if (in != STDIN_FILENO) close(in);
            return status;
        }
        o.file = cli::FromLibraryName(name.dos);
        std::printf("%s\n", o.file.c_str());
        std::fflush(stdout);
    } else if (IsDosName(o.file)) {
        name.dos = cli::ToLibraryName(o.file);
    } else if (int status = NameForReceive(o.file, o, &name)) {
        if (in != STDIN_FILENO) close(in);
        Unmount(&name);
        RemoveStaging();
        return status;
    }
    const bool viaDosName = name.target.empty();
    // A Ctrl-Z that the text mode writes at close is taken back before appending.
    const uint16_t takeBack = (o.layers.textMode & TM_CTRLZ_AT_CLOSE) ? 1 : 0;

    int status = EXIT_OK;
    TXFILEERRORCLEAR();
    uint16_t h = 0;
    if (o.append && (viaDosName || name.linked))
        h = TXFILEAPPEND(name.dos.c_str(), takeBack, 1);
    else
        h = TXFILECREATE(name.dos.data(), viaDosName && o.noClobber ? 0 : 1);
    if (h == 0 || !cli::ApplyLayers(h, o.layers)) {
        status = cli::LibraryFailure();
    } else {
        cli::ProgressBar bar(total, o.progress, o.noProgress);
        std::vector<char> buf(kHostBlock);
        const bool records = o.layers.compressMethod == COMPRESS_RECORDS;
        cli::RecordCuts cuts;
        size_t keep = 0;  // the first byte of a length word, held for the next host read
        for (;;) {
            ssize_t n = ReadSome(in, buf.data() + keep, buf.size() - keep);
            if (n < 0) {
                status = HostError("receive", std::string("reading the stream: ") + std::strerror(errno));
                break;
            }
            if (n == 0) {
                if (keep != 0) status = HostError("receive", "the record stream ends inside a length word");
                break;
            }
            const size_t have = keep + static_cast<size_t>(n);
            keep = 0;
            for (size_t at = 0; at < have && status == EXIT_OK;) {
                size_t len = std::min<size_t>(kCallBytes, have - at);
                if (records && (len = cuts.Take(buf.data() + at, len)) == 0) {
                    keep = have - at;
                    std::memmove(buf.data(), buf.data() + at, keep);
                    break;
                }
                uint16_t put = 0;
                if (!TXFILEWRITE(h, buf.data() + at, static_cast<uint16_t>(len), &put))
                    status = cli::LibraryFailure();
                at += len;
            }
            if (status != EXIT_OK) break;
            bar.update(TXFILEGETBYTESWRITTEN(h, 2));
        }
        if (status == EXIT_OK) bar.finish(TXFILEGETBYTESWRITTEN(h, 2));
    }
    if (h != 0 && !TXFILECLOSE(h) && status == EXIT_OK) status = cli::LibraryFailure();
    if (in != STDIN_FILENO) close(in);
    Unmount(&name);
    if (status == EXIT_OK && !Finish(name, o.noClobber)) status = EXIT_LIBRARY;
    if (status != EXIT_OK && (!viaDosName || h != 0))
        std::fprintf(stderr, "txfile: receive: %s %s\n", Quoted(o.file).c_str(),
                     viaDosName ? "is incomplete"
                     : name.linked ? "may hold part of the stream"
                                   : "was not written");
    RemoveStaging();
    return status;
}

}  // namespace

extern const Command kCommand_send = {
    "send", "read a local file through the library and write the stream", RunSend, kSendHelp};
extern const Command kCommand_receive = {
    "receive", "write a stream into a local file through the library", RunReceive, kReceiveHelp};
