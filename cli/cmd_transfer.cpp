// txfile send / txfile receive: the main job. Send reads a local file through the
// library's layers and writes the stream; receive takes a stream and writes the local
// file through them. This file parses the options and wires the pieces: how the library
// reaches the local file (local_file), atomic replacement (atomic_write), host names
// (host_names) and the one-file transfer (transfer_one).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "atomic_write.h"
#include "cli_util.h"
#include "commands.h"
#include "host_names.h"
#include "local_file.h"
#include "transfer.h"
#include "transfer_one.h"
#include "transfer_report.h"
#include "txfile.h"

using cli::HostError;
using cli::Quoted;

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
    "                        0004, 0008 or 0010 say, else the file is one "
    "record)\n" XLAT_OPTIONS_HELP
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
    "                        its expansion\n" XLAT_OPTIONS_HELP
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
    int status =
        options.parse(static_cast<int>(rest.size()), rest.data(), &args, receive ? 0 : 1, 1);
    if (status >= 0) return status;
    if (receive && args.empty() == o->hostName.empty())
        return cli::UsageError(
            command, args.empty() ? "missing arguments" : "FILE or --host-name, not both");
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
    cli::CatchSignals();

    cli::LocalName name;
    if (cli::IsDosName(o.file)) {
        name.dos = cli::ToLibraryName(o.file);
    } else if (int status = cli::NameForSend(o.file, &name)) {
        cli::Unmount(&name);
        cli::RemoveStaging();
        return status;
    }

    int out = STDOUT_FILENO;
    if (!o.stream.empty() && o.stream != "-") {
        struct stat in {
        }, dst{};
        if (!name.target.empty() && stat(o.stream.c_str(), &dst) == 0 &&
            stat(name.target.c_str(), &in) == 0 && in.st_dev == dst.st_dev &&
            in.st_ino == dst.st_ino) {
            cli::RemoveStaging();
            return HostError("send", Quoted(o.stream) + " is the file being sent");
        }
        out = open(o.stream.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out < 0) {
            cli::RemoveStaging();
            return HostError("send", Quoted(o.stream) + ": " + std::strerror(errno));
        }
    }

    int status = cli::SendOne(name.dos, out, o);
    if (out != STDOUT_FILENO && close(out) != 0 && status == EXIT_OK)
        status = HostError("send", Quoted(o.stream) + ": " + std::strerror(errno));
    cli::Unmount(&name);
    cli::RemoveStaging();
    return status;
}

int RunReceive(int argc, char **argv) {
    cli::TransferOptions o;
    o.direction = cli::Direction::Receive;
    if (int status = Parse("receive", kReceiveHelp, argc, argv, &o); status >= 0) return status;
    cli::CatchSignals();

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

    cli::LocalName name;
    if (!o.hostName.empty()) {
        // The library makes the local name; it is a DOS name from the current directory.
        if (int status = MakeLocalNameFor("receive", cli::ToLibraryName(o.hostName), o.keepPath,
                                          o.noClobber, &name.dos)) {
            if (in != STDIN_FILENO) close(in);
            return status;
        }
        o.file = cli::FromLibraryName(name.dos);
    } else if (cli::IsDosName(o.file)) {
        name.dos = cli::ToLibraryName(o.file);
    } else if (int status = cli::NameForReceive(o.file, o, &name)) {
        if (in != STDIN_FILENO) close(in);
        cli::Unmount(&name);
        cli::RemoveStaging();
        return status;
    }
    const bool viaDosName = name.target.empty();
    cli::ReceiveTarget target;
    target.dos = name.dos;
    target.append = o.append && (viaDosName || name.linked);
    target.replace = !(viaDosName && o.noClobber);
    bool opened = false;
    int status = cli::ReceiveOne(in, total, target, o, &opened);
    if (in != STDIN_FILENO) close(in);
    cli::Unmount(&name);
    if (status == EXIT_OK && !cli::Finish(name, o.noClobber)) status = EXIT_LIBRARY;
    // The name as the file was created: the library upper-cases a new name, and a file that
    // was there already keeps the case it had.
    if (status == EXIT_OK && !o.hostName.empty())
        std::printf("%s\n", cli::FromLibraryName(cli::CreatedName(name.dos)).c_str());
    if (status != EXIT_OK && (!viaDosName || opened))
        std::fprintf(stderr, "txfile: receive: %s %s\n", Quoted(o.file).c_str(),
                     viaDosName    ? "is incomplete"
                     : name.linked ? "may hold part of the stream"
                                   : "was not written");
    cli::RemoveStaging();
    return status;
}

}  // namespace

extern const Command kCommand_send = {
    "send", "read a local file through the library and write the stream", RunSend, kSendHelp};
extern const Command kCommand_receive = {
    "receive", "write a stream into a local file through the library", RunReceive, kReceiveHelp};
