// txfile errors: the library's error codes and their messages.
#include <string>
#include <vector>

#include "cli_util.h"
#include "commands.h"

// Builds one list of codes, either those given or the whole range, and prints each with its
// library message. Every argument is checked before the first row is printed, so a bad CODE leaves
// no partial listing. Order and repeats stay as typed.
static const char kErrorsHelp[] =
    "usage: txfile errors [CODE]...\n"
    "\n"
    "Lists the library's error codes 0 to 20 with their messages, or only the CODEs\n"
    "given (decimal or 0x hexadecimal).\n"
    "\n"
    "Example:\n"
    "  $ txfile errors 12\n"
    "  12  Out of disk space\n";

// Bounds the accepted arguments, the full listing and the range shown in the usage error alike.
enum { kLastErrorCode = 20 };

static int RunErrors(int argc, char **argv) {
    std::vector<std::string> args;
    if (int status = cli::Options("errors", kErrorsHelp).parse(argc, argv, &args, 0, 64);
        status >= 0)
        return status;
    std::vector<long long> codes;
    for (const std::string &arg : args) {
        long long code;
        if (!cli::ParseNumber(arg, 0, kLastErrorCode, &code))
            return cli::UsageError("errors", "CODE must be 0 to %d, not '%s'", kLastErrorCode,
                                   arg.c_str());
        codes.push_back(code);
    }
    if (codes.empty())
        for (long long code = 0; code <= kLastErrorCode; ++code) codes.push_back(code);
    // A code without a message still gets its row, with nothing after the number.
    for (long long code : codes)
        std::printf("%2lld  %s\n", code, cli::ErrorMessage(static_cast<int>(code)).c_str());
    return EXIT_OK;
}

extern const Command kCommand_errors = {"errors", "list the error codes and their messages",
                                        RunErrors, kErrorsHelp};
