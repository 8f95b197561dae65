// Helpers shared by the txfile subcommands: options, usage and library errors, numbers,
// standard input, and names between the terminal's UTF-8 and the library's ANSI set.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "txfile_ext.h"

namespace cli {

// ---- Options -------------------------------------------------------------------------

// When argv[*i] is --NAME=VALUE or --NAME VALUE, stores VALUE, moves *i past what it used
// and gives 1; gives 0 for any other argument; -1 when the value is missing (reported as
// a usage error of `command`).
int TakeValueOption(int argc, char **argv, int *i, const char *name, std::string *value,
                    const char *command);

// The options of one command: --NAME flags, --NAME=VALUE or --NAME VALUE values, "--"
// ends the options, --help and -h print the help text. Anything else that starts with
// "-" (but "-" alone) is an unknown option.
class Options {
  public:
    // `command` is the command as typed after txfile ("name check"); `help` its text.
    Options(const char *command, const char *help) : command_(command), help_(help) {}
    Options &flag(const char *name, bool *set);
    Options &value(const char *name, std::string *value);                 // the last given wins
    Options &values(const char *name, std::vector<std::string> *values);  // repeatable
    // Parses argv[1..argc-1] (argv[0] is the command's name) and wants between minArgs and
    // maxArgs positional arguments. Gives -1 when the command should go on; otherwise the
    // exit status: 0 after --help, 2 after a usage error (already reported).
    int parse(int argc, char **argv, std::vector<std::string> *args, size_t minArgs,
              size_t maxArgs);

  private:
    struct Spec {
        const char *name;
        bool *flag;
        std::string *value;
        std::vector<std::string> *values;
    };
    const char *command_;
    const char *help_;
    std::vector<Spec> specs_;
};

// ---- Command tables ------------------------------------------------------------------

using CommandTable = std::span<const Command *const>;

const Command *FindCommand(CommandTable table, const char *name);
// "  name      summary" lines.
void PrintCommandList(std::FILE *out, CommandTable table);
// Runs a group's subcommand: argv[0] is the group's name, argv[1] the subcommand's. With
// no subcommand or --help, prints `help` followed by the list of subcommands.
int RunSubcommand(const char *group, const char *help, CommandTable table, int argc, char **argv);

// ---- Errors --------------------------------------------------------------------------

// "txfile: COMMAND: message (see 'txfile COMMAND --help')" on stderr; gives EXIT_USAGE.
int UsageError(const char *command, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The library's message for an error code ("" when it has none).
std::string ErrorMessage(int code);
// "<the library's message> (error N)" for a recorded code; for 0 (a failure whose code
// the library had no memory to record) a text that says so instead of "no error".
std::string FailureText(unsigned code);
// "txfile: <FailureText> " on stderr for the calling thread's error code; gives
// EXIT_LIBRARY. Clear the code (TXFILEERRORCLEAR) before the failing call.
int LibraryFailure();
// What a failed call wanted of its name.
enum class Wanted {
    File,     // an existing file (open, date)
    Entry,    // an existing file or directory (rm, mv)
    NewFile,  // a file to create: only its folder must exist
};
// "txfile: COMMAND: 'SHOWN': ..." on stderr for a failed call on the DOS name `dos`
// (`shown` is how the user wrote it): "not found" when what had to exist does not, "is
// a directory" when a file was wanted, else the FailureText. Gives EXIT_LIBRARY.
int FileFailure(const char *command, const std::string &shown, const std::string &dos,
                Wanted wanted = Wanted::File);

// ---- Character sets ------------------------------------------------------------------

// The set that a name, alias or decimal number names, from the library's registry
// (txfile_charset_parse); false when it names none.
bool FindCharSet(const std::string &text, txfile_charset *out);

// ---- Values --------------------------------------------------------------------------

// A decimal or 0x-prefixed hexadecimal integer, optionally negative, within [min, max].
bool ParseNumber(const std::string &text, long long min, long long max, long long *out);
// All bytes of a stream (standard input by default); false on a read error.
bool ReadAll(std::string *out, std::FILE *in = stdin);
// Writes all `n` bytes to the descriptor, again after an interrupted or short write;
// false on a write error.
bool WriteFully(int fd, const char *p, size_t n);

// ---- Drives --------------------------------------------------------------------------

// Mounts the drive of a "--drive L=DIR" value (DIR relative to the working directory);
// EXIT_OK, or EXIT_USAGE after reporting.
int MountDriveOption(const char *command, const std::string &spec);

// ---- Names ---------------------------------------------------------------------------

// The name of this machine's Windows character set: "CP" and TXFILE_ANSI_CP (1252 by
// default).
std::string AnsiCharsetName();
// A name typed on the terminal (UTF-8) in the library's Windows character set
// (TXFILE_ANSI_CP, 1252 by default); bytes that do not convert pass unchanged.
std::string ToLibraryName(const std::string &typed);
// The reverse, for printing a name the library gave.
std::string FromLibraryName(const std::string &name);
// The DOS name of a file that exists, with its last part as it is spelled on this
// machine (the host entry's name in the library's set); the name itself when it does
// not resolve.
std::string CreatedName(const std::string &dos);

}  // namespace cli
