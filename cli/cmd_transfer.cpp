// txfile send / txfile receive: the main job. Send reads a local file through the
// library's layers and writes the stream; receive takes a stream and writes the local
// file through them. This file parses the options and wires the pieces: how the library
// reaches the local file (local_file), atomic replacement (atomic_write), host names
// (host_names), the one-file transfer (transfer_one) and many files (batch).
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "atomic_write.h"
#include "batch.h"
#include "cli_util.h"
#include "commands.h"
#include "host_names.h"
#include "local_file.h"
#include "transfer.h"
#include "transfer_one.h"
#include "transfer_report.h"
#include "txfile.h"
#include "txfile_ext.h"

using cli::HostError;
using cli::Quoted;

namespace {

// The adjacent literals join into one string at compile time, so XLAT_OPTIONS_HELP has to expand
// to string literals itself. The same text serves the option parser and the command table entry.
const char kSendHelp[] =
    "usage: txfile send [options] [FILE]\n"
    "       txfile send [options] -d DIR FILE... (or -r FOLDER...)\n"
    "\n"
    "Reads the local FILE through the library and writes the stream it gives to standard\n"
    "output (or to OUT). FILE is a path on this machine, or a DOS name on a mounted drive\n"
    "(D:\\OUT\\REPORT.TXT with --drive D=DIR); \"-\" or no FILE reads standard input, so\n"
    "send works as a filter. With -d, every FILE (and with -r every file under FOLDER)\n"
    "becomes a stream in DIR under its own name, or under the host name a --map of an\n"
    "earlier receive gives it. An OUT or a file in DIR appears only once it is complete.\n"
    "\n"
    "Options:\n"
    "  -o OUT, --output=OUT  write the stream to OUT instead of standard output\n"
    "  -d DIR, --directory=DIR  many files: write each stream into the folder DIR\n"
    "  -r, --recursive       with -d: send the files of folders and their subfolders\n"
    "  --map=FILE            with -d: host names from the name map of a receive (TSV,\n"
    "                        or JSON when FILE ends in .json), for its folder DIR or\n"
    "                        anything in it; files it does not list keep their names\n"
    "  -j N, --jobs=N        with -d: N files at once (default: one per processor)\n"
    "  --sync                flush each whole file to the disk before it replaces OUT\n"
    "  --host=KIND           the host's kind of text, FILE being PC text (CR LF lines):\n"
    "                        unix (LF lines), dos (CR LF, a lone LF gains its CR, no\n"
    "                        final Ctrl-Z), mac (CR lines), records (record framing,\n"
    "                        one record a line)\n"
    "  --text=dos            FILE is DOS text: CR LF lines become LF, a Ctrl-Z ends it\n"
    "  --text=unix           FILE has LF lines: they go out as CR LF\n"
    "  --text-flags=HEX      the text-mode flags themselves (added to --text)\n"
    "  --tab=N               columns between tab stops for the text mode (8)\n"
    "  --compress=METHOD     hand out the file compressed: spaces (1), repeats (2),\n"
    "                        text (4: spaces, then the adaptive code), raw (8: the\n"
    "                        adaptive code over the converted bytes), or records (32:\n"
    "                        each line as a length word and its bytes; lines end as\n"
    "                        --text-flags 0004, 0008 or 0010 say, else the file is one\n"
    "                        record)\n"
    "  --force               use the text mode even on a file that looks binary (NUL\n"
    "                        bytes, or data after the Ctrl-Z the text mode stops "
    "at)\n" XLAT_OPTIONS_HELP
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
    "  $ txfile send --compress=raw data.bin -o data.cmp\n"
    "  $ printf 'a\\nb\\n' | txfile send --text=unix | od -c\n"
    "  $ txfile send -r -d outgoing --map names.tsv --host=unix LOCAL\n";

// For receive, -o names the local file, while for send it names the stream; Parse sorts this out,
// and the two texts have to stay in step with it.
const char kReceiveHelp[] =
    "usage: txfile receive [options] [FILE]\n"
    "       txfile receive [options] --host-name NAME\n"
    "       txfile receive [options] -d DIR STREAM... (or -r FOLDER...)\n"
    "\n"
    "Reads a stream from standard input (or from IN) and writes the local FILE through\n"
    "the library. FILE is a path on this machine or a DOS name on a mounted drive; \"-\",\n"
    "-o - or no FILE writes standard output, so receive works as a filter. With -d,\n"
    "every STREAM (and with -r every file under FOLDER) is received into DIR under the\n"
    "local 8.3 name made from its name, folders too, with numbered names where a name\n"
    "is taken (chosen in the order of the names, the same for any -j). A new or replaced\n"
    "file appears only once it is complete: a failure or a signal leaves the old file as\n"
    "it was.\n"
    "\n"
    "Options:\n"
    "  -i IN, --input=IN     read the stream from IN instead of standard input\n"
    "  -o FILE, --output=FILE  the local file (as the FILE argument; - standard output)\n"
    "  --append              add to the end of FILE (a final Ctrl-Z is taken back when\n"
    "                        the text mode writes one at close); FILE is replaced by its\n"
    "                        old content and the new, so a failure loses nothing\n"
    "  --no-clobber          fail when FILE exists; with --host-name, take the first free\n"
    "                        numbered name instead (REPORT00.TXT, REPORT01.TXT, ...)\n"
    "  --host-name NAME      the file's name on the host: it is received into the local\n"
    "                        8.3 name made from NAME (printed once the file is there) in\n"
    "                        the current directory; only the part after NAME's last \"/\",\n"
    "                        \"\\\" or \":\" counts\n"
    "  --keep-path           with --host-name: keep NAME's path part up to its last \"\\\"\n"
    "                        or \":\" as a DOS path (it stays inside the mounted drives)\n"
    "  -d DIR, --directory=DIR  many files: receive each STREAM into the folder DIR\n"
    "  -r, --recursive       with -d: receive the files of folders and their subfolders\n"
    "  --map=FILE            with -d: write the name map (host name, local name, bytes,\n"
    "                        result) as TSV, or JSON when FILE ends in .json\n"
    "  -j N, --jobs=N        with -d: N files at once (default: one per processor)\n"
    "  --sync                flush each whole file to the disk before it replaces FILE\n"
    "  --host=KIND           the host's kind of text, as for send: FILE gets CR LF lines\n"
    "  --text=dos            write DOS text: LF lines become CR LF\n"
    "  --text=unix           write LF lines: the CR of CR LF is dropped\n"
    "  --text-flags=HEX      the text-mode flags themselves (added to --text)\n"
    "  --tab=N               columns between tab stops for the text mode (8)\n"
    "  --compress=METHOD     the stream is compressed by METHOD (as for send); FILE gets\n"
    "                        its expansion; a stream cut inside a code or damaged\n"
    "                        fails with the byte where it ends\n"
    "  --force               use the text mode even on a stream that looks binary (NUL\n"
    "                        bytes)\n" XLAT_OPTIONS_HELP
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
    "  USERLONG.TEX\n"
    "  $ gzip -dc notes.gz | txfile receive --text=dos | less\n"
    "  $ txfile receive -r -d LOCAL --map names.tsv --text=dos incoming\n";

// ---- The two commands ---------------------------------------------------------------

// Short options as their long forms: -o, -i, -d, -j take a value (also joined, -j8),
// -r is a flag.
std::vector<std::string> LongForms(int argc, char **argv) {
    // The value field decides whether text may be joined to the letter: -j8 is accepted, but -rx
    // is not taken as -r and passes through unchanged.
    static const struct {
        char letter;
        const char *name;
        bool value;
    } kShort[] = {{'o', "output", true},
                  {'i', "input", true},
                  {'d', "directory", true},
                  {'j', "jobs", true},
                  {'r', "recursive", false}};
    std::vector<std::string> out;
    bool ended = false;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        // From "--" on, arguments are copied as they are, so a file named -r can still be given
        // after it.
        if (a == "--") ended = true;
        bool done = false;
        // Index 0 is skipped because it is not an option. A lone "-" is too short to match, so it
        // survives as the name of the standard stream.
        if (i > 0 && !ended && a.size() >= 2 && a[0] == '-' && a[1] != '-')
            for (const auto &s : kShort)
                if (a[1] == s.letter && (a.size() == 2 || s.value)) {
                    out.push_back(std::string("--") + s.name);
                    // Joined values become the --name=value form, with or without an equals sign:
                    // both -j8 and -j=8 give --jobs=8. A separate value, as in -o OUT, stays the
                    // next argument and follows --output.
                    if (a.size() > 2) out.back() += "=" + a.substr(a[2] == '=' ? 3 : 2);
                    done = true;
                }
        // Unknown short options are passed on unchanged, which leaves it to the option parser to
        // deal with them.
        if (!done) out.push_back(a);
    }
    return out;
}

// Fills *o from the command line and mounts the drives. A result of zero or more is the exit
// status to return at once; -1 means the options are consistent and the transfer can start. The
// caller must set o->direction first, because it decides which options exist and what -o means.
int Parse(const char *command, const char *help, int argc, char **argv, cli::TransferOptions *o) {
    std::vector<std::string> longForms = LongForms(argc, argv);
    std::vector<char *> rest;
    // These pointers lead into the strings of longForms, so that vector must stay alive and
    // unchanged until the parse is over.
    for (std::string &a : longForms) rest.push_back(a.data());
    std::vector<std::string> args;
    // Both are kept as text first: an empty jobs means that -j was not given, and output can only
    // be assigned once the direction and the mode are known.
    std::string jobs, output;
    const bool receive = o->direction == cli::Direction::Receive;
    cli::Options options(command, help);
    options.value("output", &output)
        .values("drive", &o->drives)
        .flag("progress", &o->progress)
        .flag("no-progress", &o->noProgress)
        .flag("sync", &o->sync)
        .value("directory", &o->outputDir)
        .flag("recursive", &o->recursive)
        .value("map", &o->mapFile)
        .value("jobs", &jobs);
    // These options are registered for receive only. Under send their fields keep the values they
    // started with, so the shared checks below can test them in both directions.
    if (receive)
        options.value("input", &o->stream)
            .flag("append", &o->append)
            .flag("no-clobber", &o->noClobber)
            .value("host-name", &o->hostName)
            .flag("keep-path", &o->keepPath);
    cli::AddLayerOptions(options, &o->layers);
    // The parser accepts any number of arguments because the limit depends on the mode: at least
    // one with -d, at most one without. The checks below enforce this.
    int status = options.parse(static_cast<int>(rest.size()), rest.data(), &args, 0, SIZE_MAX);
    if (status >= 0) return status;
    const bool batch = !o->outputDir.empty();
    // These options are refused without -d, so that they are not silently ignored in a one-file
    // transfer.
    if (!batch && (o->recursive || !o->mapFile.empty() || !jobs.empty()))
        return cli::UsageError(command, "-r, --map and -j go with -d DIR");
    if (!jobs.empty()) {
        long long n = 0;
        // The range from 1 to 1024 makes the later cast to unsigned lossless. Without -j, o->jobs
        // is left as it was.
        if (!cli::ParseNumber(jobs, 1, 1024, &n))
            return cli::UsageError(command, "-j wants a number of jobs from 1 to 1024");
        o->jobs = static_cast<unsigned>(n);
    }
    if (batch) {
        if (args.empty()) return cli::UsageError(command, "-d DIR wants the files to %s", command);
        // For send, only the output test can apply here, since the other three options do not
        // exist there. For receive, each of them describes a single file and would clash with a
        // list of sources.
        if (!output.empty() || !o->hostName.empty() || o->append || !o->stream.empty())
            return cli::UsageError(
                command,
                "-d DIR takes its files as arguments (no -o, -i, --host-name or --append)");
        for (const std::string &a : args)
            if (a == "-")
                return cli::UsageError(command,
                                       "-d DIR takes files and folders; \"-\" (the standard "
                                       "stream) is for one file, without -d");
        o->sources = args;
    } else {
        if (args.size() > 1)
            return cli::UsageError(command, "several files go into a folder: add -d DIR");
        // In receive, -o is another spelling of the FILE argument. Pushing it into args lets the
        // checks that follow treat both alike, which is why the test for giving both has to come
        // before the push: afterwards the two could not be told apart.
        if (receive) {
            if (!args.empty() && !output.empty())
                return cli::UsageError(command, "FILE or -o FILE, not both");
            if (!output.empty()) args.push_back(output);
            if (!args.empty() && !o->hostName.empty())
                return cli::UsageError(command, "FILE or --host-name, not both");
            // Appending needs a real file, so no FILE and "-" are both refused, also when "-" came
            // through -o. With --host-name an empty args is fine, because the name is made later.
            if (o->append && (args.empty() || args[0] == "-") && o->hostName.empty())
                return cli::UsageError(command, "--append wants a FILE");
        } else {
            // In send, stream is where the result goes, while in receive it is where the input
            // comes from. It is the side away from the local file in both.
            o->stream = output;
        }
        // With no argument the local side becomes "-", so a plain command without files works as a
        // filter.
        o->file = args.empty() ? "-" : args[0];
    }
    // This stands after both branches on purpose: with -d a host name has already been refused, so
    // --keep-path together with -d ends here too.
    if (o->keepPath && o->hostName.empty())
        return cli::UsageError(command, "--keep-path goes with --host-name");
    // These two helpers report success as 0, not as a negative value. Drives are mounted last,
    // once the other options have passed, and before the caller resolves any file name, since a
    // DOS name may lie on one of them.
    if (int s = cli::ResolveLayerOptions(command, o->direction, &o->layers)) return s;
    for (const std::string &spec : o->drives)
        if (int s = cli::MountDriveOption(command, spec)) return s;
    return -1;
}

// Compares device and inode instead of the text of the paths, so different spellings, symbolic
// links and hard links of one file are all recognised. An empty path, or one that cannot be
// examined, gives false; an output that does not exist yet therefore never counts as the same.
bool SameFile(const std::string &a, const std::string &b) {
    struct stat x {
    }, y{};
    return !a.empty() && !b.empty() && stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// Opens the source through the library, stages the output if it is a file, lets SendOne move the
// data, and then commits or aborts. Many files branch off to RunBatch before anything is opened
// here. After the source is open, each way out has to close its handle.
int RunSend(int argc, char **argv) {
    cli::TransferOptions o;
    o.direction = cli::Direction::Send;
    if (int status = Parse("send", kSendHelp, argc, argv, &o); status >= 0) return status;
    cli::CatchSignals();
    if (!o.outputDir.empty()) return cli::RunBatch(o);

    uint16_t in = 0;
    uint64_t size = 0;
    std::string inPath;
    if (int status = cli::OpenSource("send", o.file, &in, &size, &inPath)) return status;
    // No -o and -o - both mean standard output; there is then nothing to stage, commit or abort.
    const bool toFile = !o.stream.empty() && o.stream != "-";
    // Checked before the output is opened, so that a file sent onto itself is refused while it is
    // still untouched. This early return has to close the source itself, as it skips the common
    // close below.
    if (toFile && SameFile(o.stream, inPath)) {
        TXFILECLOSE(in);
        return HostError("send", Quoted(o.stream) + " is the file being sent");
    }
    // Locals are destroyed in reverse order, so out goes before the target and the drive it was
    // opened with. Keep this order of declarations.
    cli::FolderDrive drive;
    cli::WholeFileTarget target;
    cli::AtomicFile out;
    int status = EXIT_OK;
    if (toFile) {
        status = cli::ResolveTarget("send", o.stream, false, &drive, &target);
        if (status == EXIT_OK) status = out.open("send", target, false, false);
    }
    if (status == EXIT_OK) {
        // The sink carries both the standard output descriptor and the handle of the staged file.
        // Without a file, out was never opened.
        cli::StreamSink sink;
        sink.fd = STDOUT_FILENO;
        sink.handle = out.handle();
        status = cli::SendOne(in, size, sink, o);
    }
    TXFILEERRORCLEAR();
    // The close stands first in the condition, so it runs even after a failure, but its own error
    // counts only when nothing failed before. The first failure thus decides the exit status.
    // Clearing the error state beforehand keeps an older error from being taken for one of the
    // close.
    if (!TXFILECLOSE(in) && status == EXIT_OK) status = cli::LibraryFailure();
    // The output is decided only after the source has closed, so a failed close also discards the
    // stream instead of putting it in place. A zero handle means that resolving or opening the
    // target failed, and there is nothing to finish.
    if (toFile && out.handle() != 0) {
        if (status == EXIT_OK)
            status = out.commit("send", o.sync ? TXFILE_STAGED_SYNC : 0);
        else
            out.abort("send");
    }
    return status;
}

// The local name as made (its path part kept), with the file name a numbered claim
// took in place of its own.
std::string ClaimedName(const std::string &made, const std::string &taken) {
    // Only the last part of the taken name is used. With made OUT\REPORT.TXT and taken
    // D:\OUT\REPORT00.TXT, the result is OUT\REPORT00.TXT: the path as the user gave it, the file
    // name as it was claimed.
    size_t cut = taken.find_last_of("\\:");
    std::string leaf = cut == std::string::npos ? taken : taken.substr(cut + 1);
    size_t madeCut = made.find_last_of("\\:");
    std::string madeLeaf = madeCut == std::string::npos ? made : made.substr(madeCut + 1);
    // Names that differ only in letter case count as the same, and the made name is returned with
    // its own case.
    if (strcasecmp(leaf.c_str(), madeLeaf.c_str()) == 0) return made;
    // The cut is moved one past the separator so that the "\" or ":" stays in the path. Without a
    // separator the prefix is empty and the leaf is the whole name.
    return made.substr(0, madeCut == std::string::npos ? 0 : madeCut + 1) + leaf;
}

// Opens the stream, settles which local file it goes to, and stages that file; ReceiveOne fills
// it, and commit or abort ends it. Past the opening of the stream there is no early return: each
// step runs only while status is EXIT_OK, so the close at the end is reached either way.
int RunReceive(int argc, char **argv) {
    cli::TransferOptions o;
    o.direction = cli::Direction::Receive;
    if (int status = Parse("receive", kReceiveHelp, argc, argv, &o); status >= 0) return status;
    cli::CatchSignals();
    if (!o.outputDir.empty()) return cli::RunBatch(o);

    int in = STDIN_FILENO;
    if (!o.stream.empty() && o.stream != "-") {
        in = open(o.stream.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return cli::HostOpenFailure("receive", o.stream, errno);
    }
    uint64_t total = 0;
    struct stat st {};
    // The size is known only for a regular file, which includes standard input redirected from
    // one. For a pipe or a terminal total stays 0, the same as for an empty file.
    if (fstat(in, &st) == 0 && S_ISREG(st.st_mode)) total = static_cast<uint64_t>(st.st_size);

    cli::FolderDrive drive;
    cli::WholeFileTarget target;
    // This flag takes effect at the commit, not now. With a given FILE, --no-clobber means fail if
    // the name is taken; with --host-name it is changed below to mean take a numbered name.
    uint16_t claim = o.noClobber ? TXFILE_STAGED_NO_REPLACE : 0;
    int status = EXIT_OK;
    if (!o.hostName.empty()) {
        // The library makes the local name; it is a DOS name from the current directory.
        std::string local;
        // The false asks for the plain local name even under --no-clobber. The number is left to
        // the commit, so it is picked when the finished file is put in place and not before the
        // transfer.
        status = MakeLocalNameFor("receive", cli::ToLibraryName(o.hostName), o.keepPath, false,
                                  &local, true);
        // The target is filled in even if making the name failed; that does no harm, because the
        // file is opened only when status is EXIT_OK.
        target.kind = cli::WholeFileTarget::Kind::DosName;
        target.dos = local;
        target.shown = cli::FromLibraryName(local);
        o.file = target.shown;
        // The state is cleared on both sides of the question: before it, to drop older errors, and
        // after it, so that nothing the lookup of a missing name leaves behind is taken for an
        // error of the transfer.
        TXFILEERRORCLEAR();
        target.existed = status == EXIT_OK && TXFILEEXISTS(target.dos.data()) != 0;
        TXFILEERRORCLEAR();
        if (o.noClobber) claim = TXFILE_STAGED_NUMBERED;
    } else {
        status = cli::ResolveTarget("receive", o.file, o.noClobber, &drive, &target);
    }
    // A Ctrl-Z that the text mode writes at close is taken back before appending.
    const bool takeBack = (o.layers.textMode & TM_CTRLZ_AT_CLOSE) != 0;
    cli::AtomicFile file;
    if (status == EXIT_OK) status = file.open("receive", target, o.append, takeBack);
    if (status == EXIT_OK) {
        // ReceiveOne writes to the staged file, and its status alone chooses between commit and
        // abort. A stream that fails halfway is therefore never put in the place of the old file.
        status = cli::ReceiveOne(in, total, file.handle(), o);
        // The commit reports in taken the name it really used, which can differ from the planned
        // one when numbering is on. The name for printing is built from both.
        std::string taken, local = target.dos;
        if (status == EXIT_OK)
            status = file.commit("receive",
                                 static_cast<uint16_t>(claim | (o.sync ? TXFILE_STAGED_SYNC : 0)),
                                 &taken);
        else
            file.abort("receive");
        // The name as the file was created: the library upper-cases a new name, and a file
        // that was there already keeps the case it had.
        if (status == EXIT_OK && !o.hostName.empty())
            std::printf("%s\n",
                        cli::FromLibraryName(cli::CreatedName(ClaimedName(local, taken))).c_str());
    }
    // Only a descriptor opened here is closed; standard input belongs to the process.
    if (in != STDIN_FILENO) close(in);
    return status;
}

}  // namespace

// Defined outside the unnamed namespace, which would keep the name local to this file even with
// extern. RunSend can stay inside it, since it is reached through the pointer stored here.
extern const Command kCommand_send = {
    "send", "read a local file through the library and write the stream", RunSend, kSendHelp};
extern const Command kCommand_receive = {
    "receive", "write a stream into a local file through the library", RunReceive, kReceiveHelp};
