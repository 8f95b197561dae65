// txfile dbcs: one double-byte character between the PC's code and a host code.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"
#include "txfile.h"

namespace {

// "889F", "889Fh" or "0x889F": a 16-bit value.
bool ParseCode(std::string text, uint16_t *code) {
    // The suffix goes before the prefix, so both may be present: 0x889Fh becomes 0x889F, then
    // 889F. A lone h becomes empty and is refused below.
    if (!text.empty() && (text.back() == 'h' || text.back() == 'H')) text.pop_back();
    // A bare 0x is left whole: strtoul then reads the 0, stops at the x, and the code is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    // Four digits at most keep the value within FFFF, so the cast to 16 bits loses nothing. Empty
    // text must be refused here: strtoul would give 0 with end at the terminator, which passes the
    // next test.
    if (text.empty() || text.size() > 4) return false;
    char *end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end != '\0') return false;
    *code = static_cast<uint16_t>(v);
    return true;
}

// Converts each code of args[1..] for the set args[0]; prints one result a line.
int Convert(const char *command, const std::vector<std::string> &args, bool toHost) {
    txfile_charset found;
    // set points at the local found, which has to live as long as the loop uses it; null means the
    // text names no set.
    const txfile_charset *set = cli::FindCharSet(args[0], &found) ? &found : nullptr;
    if (!set) return cli::UsageError(command, "unknown character set '%s'", args[0].c_str());
    int status = EXIT_OK;
    for (size_t i = 1; i < args.size(); ++i) {
        uint16_t code = 0;
        // A malformed code ends the command at once, though the results of earlier codes are
        // already printed.
        if (!ParseCode(args[i], &code))
            return cli::UsageError(command, "'%s' is not a hexadecimal character code",
                                   args[i].c_str());
        uint16_t result = code;
        // set->id names the host code in both directions; toHost only decides which side code is
        // read from.
        int16_t ok = toHost ? TXFILEMICRO2HOSTDBCS(code, &result, set->id)
                            : TXFILEHOST2MICRODBCS(code, &result, set->id);
        if (ok) {
            std::printf("%04X\n", result);
        } else {
            std::fprintf(stderr, "txfile: %s: %s (set %u) has no %s character for %04X\n", command,
                         set->name, set->id, toHost ? "host" : "PC", code);
            // A code without a counterpart does not stop the loop, and later successes do not
            // reset the status, so standard output can hold fewer lines than there were codes.
            status = EXIT_LIBRARY;
        }
    }
    return status;
}

const char kToHostHelp[] =
    "usage: txfile dbcs to-host SET XXXX...\n"
    "\n"
    "Converts double-byte PC characters (Shift-JIS for the Japanese host codes, the PC\n"
    "code page otherwise), given in hexadecimal with the first byte first, to the host\n"
    "code SET (a number or a name, see txfile charsets). Prints one result a line;\n"
    "fails (status 1) for a character the host code cannot take.\n"
    "\n"
    "Example:\n"
    "  $ txfile dbcs to-host ISO-2022-JP 889F\n"
    "  3021\n"
    "  $ txfile dbcs to-host EUC-JP 889F 8140\n"
    "  B0A1\n"
    "  A1A1\n";

int RunToHost(int argc, char **argv) {
    std::vector<std::string> args;
    // parse gives -1 to go on, so any value from 0 up is a final exit status. The minimum of 2
    // guarantees Convert a set in args[0] and at least one code after it.
    if (int status = cli::Options("dbcs to-host", kToHostHelp).parse(argc, argv, &args, 2, 1000);
        status >= 0)
        return status;
    return Convert("dbcs to-host", args, true);
}

const char kToPcHelp[] =
    "usage: txfile dbcs to-pc SET XXXX...\n"
    "\n"
    "Converts double-byte characters of the host code SET (a number or a name), given in\n"
    "hexadecimal with the first byte first, to the PC's code. Prints one result a line;\n"
    "fails (status 1) for a code that has no PC character.\n"
    "\n"
    "Example:\n"
    "  $ txfile dbcs to-pc 53 3021\n"
    "  889F\n";

int RunToPc(int argc, char **argv) {
    std::vector<std::string> args;
    if (int status = cli::Options("dbcs to-pc", kToPcHelp).parse(argc, argv, &args, 2, 1000);
        status >= 0)
        return status;
    return Convert("dbcs to-pc", args, false);
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern, so the command records
// stand outside the unnamed namespace and spell the keyword out.
extern const Command kCommand_dbcs_to_host = {
    "to-host", "convert PC double-byte characters to a host code", RunToHost, kToHostHelp};
extern const Command kCommand_dbcs_to_pc = {
    "to-pc", "convert host double-byte characters to the PC code", RunToPc, kToPcHelp};

static const Command *const kDbcsCommands[] = {
    TXFILE_COMMAND(dbcs_to_host),
    TXFILE_COMMAND(dbcs_to_pc),
};

static const char kDbcsHelp[] =
    "usage: txfile dbcs SUBCOMMAND SET XXXX...\n"
    "\n"
    "One double-byte character at a time between the PC's code and a host code; see\n"
    "'txfile dbcs SUBCOMMAND --help'.\n";

// argv[0] is still the group's own name here; the subcommand is looked up by argv[1] in the table
// above.
static int RunDbcs(int argc, char **argv) {
    return cli::RunSubcommand("dbcs", kDbcsHelp, kDbcsCommands, argc, argv);
}

extern const Command kCommand_dbcs = {"dbcs", "double-byte characters between PC and host codes",
                                      RunDbcs, kDbcsHelp};
