/*
 * Parses command lines, runs subcommands, words failures for stderr and converts file names
 * between UTF-8 and the ANSI code page the library uses. Options::parse walks argv against the
 * specs that flag, value and values registered, and leaves options with a value to
 * TakeValueOption. The failure reporters return the exit status, so a caller can report and return
 * in one statement. LibraryFailure and FileFailure read the library's last error, so call them
 * before another library call can replace it.
 */
#include "cli_util.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "shared_alias.h"
#include "txfile.h"
#include "txfile_host.h"

namespace cli {

// Returns 1 when the option was taken, 0 when argv[*i] is something else, and -1 after reporting a
// missing value. *i moves only on 1: by one for "--name=x", by two for "--name x".
int TakeValueOption(int argc, char **argv, int *i, const char *name, std::string *value,
                    const char *command) {
    const char *arg = argv[*i];
    size_t len = std::strlen(name);
    if (std::strncmp(arg, "--", 2) != 0 || std::strncmp(arg + 2, name, len) != 0) return 0;
    const char *rest = arg + 2 + len;
    // "--name=" is accepted and gives an empty value.
    if (*rest == '=') {
        *value = rest + 1;
        ++*i;
        return 1;
    }
    if (*rest != '\0') return 0;  // a longer option name
    // The next argument is taken whatever it looks like, so in "--name --other" the value is
    // "--other".
    if (*i + 1 >= argc) {
        UsageError(command, "--%s needs a value", name);
        return -1;
    }
    *value = argv[*i + 1];
    *i += 2;
    return 1;
}

// The target is kept as a pointer and written by parse, so it must still exist then.
Options &Options::flag(const char *name, bool *set) {
    specs_.push_back({name, set, nullptr, nullptr});
    return *this;
}

Options &Options::value(const char *name, std::string *value) {
    specs_.push_back({name, nullptr, value, nullptr});
    return *this;
}

// Each occurrence appends, whereas an option registered with value keeps only the last one.
Options &Options::values(const char *name, std::vector<std::string> *values) {
    specs_.push_back({name, nullptr, nullptr, values});
    return *this;
}

// Returns -1 when the command should go on; any other result is the exit status to end with.
// Targets set before an error keep their new values.
int Options::parse(int argc, char **argv, std::vector<std::string> *args, size_t minArgs,
                   size_t maxArgs) {
    bool optionsEnded = false;
    for (int i = 1; i < argc;) {
        const char *arg = argv[i];
        // A lone "-" and an empty string count as arguments, not options.
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            args->push_back(arg);
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
            ++i;
            continue;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(help_, stdout);
            return EXIT_OK;
        }
        bool known = false;
        for (const Spec &spec : specs_) {
            if (spec.flag) {
                // A flag must match in full, so "--name=1" never sets the flag "name".
                if (std::strncmp(arg, "--", 2) == 0 && std::strcmp(arg + 2, spec.name) == 0) {
                    *spec.flag = true;
                    ++i;
                    known = true;
                }
            } else {
                std::string value;
                // TakeValueOption moves i itself, so nothing is added to it here.
                int taken = TakeValueOption(argc, argv, &i, spec.name, &value, command_);
                if (taken < 0) return EXIT_USAGE;
                if (taken > 0) {
                    if (spec.value) *spec.value = value;
                    if (spec.values) spec.values->push_back(value);
                    known = true;
                }
            }
            // i is already past the option; trying more specs would test the next argument, or the
            // null pointer at argv[argc].
            if (known) break;
        }
        // Specs match only after "--", so a single-dash option other than -h ends here.
        if (!known) return UsageError(command_, "unknown option '%s'", arg);
    }
    if (args->size() < minArgs) return UsageError(command_, "missing arguments");
    if (args->size() > maxArgs) return UsageError(command_, "too many arguments");
    return -1;
}

const Command *FindCommand(CommandTable table, const char *name) {
    for (const Command *c : table)
        if (std::strcmp(c->name, name) == 0) return c;
    return nullptr;
}

void PrintCommandList(std::FILE *out, CommandTable table) {
    for (const Command *c : table) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
}

// Help that was asked for goes to stdout with EXIT_OK; a missing subcommand prints the same text
// to stderr and is a usage error.
int RunSubcommand(const char *group, const char *help, CommandTable table, int argc, char **argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::FILE *out = argc < 2 ? stderr : stdout;
        std::fputs(help, out);
        std::fputs("\nSubcommands:\n", out);
        PrintCommandList(out, table);
        return argc < 2 ? EXIT_USAGE : EXIT_OK;
    }
    const Command *c = FindCommand(table, argv[1]);
    if (!c) return UsageError(group, "unknown subcommand '%s'", argv[1]);
    // Shifted by one so that the subcommand's own name is its argv[0], as parse starts at index 1.
    return c->run(argc - 1, argv + 1);
}

// Text from the user goes in through %s, never as the format itself. Without a command name the
// hint points to the general help.
int UsageError(const char *command, const char *format, ...) {
    std::fputs("txfile: ", stderr);
    if (command && *command) std::fprintf(stderr, "%s: ", command);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    if (command && *command)
        std::fprintf(stderr, " (see 'txfile %s --help')\n", command);
    else
        std::fputs(" (see 'txfile --help')\n", stderr);
    return EXIT_USAGE;
}

std::string ErrorMessage(int code) {
    char buf[256];
    int16_t n = TXFILEERRORSTRING(static_cast<int16_t>(code), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string FailureText(unsigned code) {
    if (code == 0) return "failed, and the library had no memory left to record why";
    std::string text = ErrorMessage(static_cast<int>(code));
    if (text.empty()) text = "Unknown error";
    return text + " (error " + std::to_string(code) + ")";
}

int LibraryFailure() {
    std::fprintf(stderr, "txfile: %s\n", FailureText(TXFILEERRORVAL()).c_str());
    return EXIT_LIBRARY;
}

int FileFailure(const char *command, const std::string &shown, const std::string &dos,
                Wanted wanted) {
    // Read first, so that nothing done by the calls below can change the code reported.
    const unsigned code = TXFILEERRORVAL();
    // An alias that two long names show opens neither: say which they are.
    if (!dos.empty() && ReportSharedAlias(command, shown, dos)) return EXIT_LIBRARY;
    std::string what = FailureText(code);
    // Missing files and folders map to "Invalid file name" (5) and "Invalid path name"
    // (6), a folder opened as a file to "Access denied" (1): say which it is.
    if (wanted == Wanted::NewFile) {
        // With other codes a new file keeps the library's own text.
        if (code == 6) what = "no such folder";
    } else if ((code == 1 || code == 5 || code == 6) && dos.size() < TXFILE_NAME_MAX) {
        char host[4096];
        struct stat st {};
        if (txfile_host_resolve(dos.c_str(), host, sizeof host) != 0 || stat(host, &st) != 0) {
            if (code != 1 && (errno == ENOENT || errno == ENOTDIR)) what = "not found";
        } else if (S_ISDIR(st.st_mode) && code == 1 && wanted == Wanted::File) {
            what = "is a directory";
        }
    }
    // Gives "'A' is a directory" but "'A': not found".
    const char *sep = what == "is a directory" ? " " : ": ";
    std::fprintf(stderr, "txfile: %s%s'%s'%s%s\n", command, *command ? ": " : "", shown.c_str(),
                 sep, what.c_str());
    return EXIT_LIBRARY;
}

// Takes decimal or 0x hex with an optional minus; both bounds are inclusive, and *out is written
// only on success.
bool ParseNumber(const std::string &text, long long min, long long max, long long *out) {
    const char *s = text.c_str();
    bool negative = *s == '-';
    if (negative) ++s;
    int base = 10;
    // A leading zero alone does not mean octal: "010" is 10, "0x10" is 16.
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    // strtoull would itself skip spaces and take a sign, so " 5", "+5" and "--5" are refused here,
    // as is an empty text.
    if (!std::isxdigit(static_cast<unsigned char>(*s))) return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long magnitude = std::strtoull(s, &end, base);
    // The cap of 2^62 keeps the cast and the negation within long long, whatever min and max
    // allow.
    if (errno != 0 || *end != '\0' || magnitude > (1ULL << 62)) return false;
    long long v = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (v < min || v > max) return false;
    *out = v;
    return true;
}

// Appends to *out; after a read error the bytes already read stay there.
bool ReadAll(std::string *out, std::FILE *in) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) out->append(buf, n);
    return !std::ferror(in);
}

// write may take fewer bytes than asked, so the rest is offered again until none is left.
bool WriteFully(int fd, const char *p, size_t n) {
    while (n != 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure, or the loop might never end.
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// DIR needs at least one character, and the letter may be lower case: "l=/tmp" mounts L on /tmp.
int MountDriveOption(const char *command, const std::string &spec) {
    if (spec.size() < 3 || spec[1] != '=' || !std::isalpha(static_cast<unsigned char>(spec[0])))
        return UsageError(command, "--drive wants L=DIR, not '%s'", spec.c_str());
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(spec[0])));
    // The host layer takes DIR from the working directory and refuses what is no directory.
    if (txfile_host_mount(letter, spec.c_str() + 2) != 0)
        return UsageError(command, "--drive %c: no such directory '%s'", letter, spec.c_str() + 2);
    return EXIT_OK;
}

// TXFILE_ANSI_CP holds just the number: "1250" gives "CP1250"; unset or empty gives "CP1252".
std::string AnsiCharsetName() {
    const char *cp = std::getenv("TXFILE_ANSI_CP");
    return std::string("CP") + (cp && *cp ? cp : "1252");
}

namespace {

// The whole text converted, or the text unchanged when any byte does not convert.
std::string Convert(const std::string &text, const std::string &to, const std::string &from) {
    // iconv_open takes the target set first, then the source.
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string result(text.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    char *outp = result.data();
    size_t outLeft = result.size();
    size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // A positive rc counts characters replaced by something similar; such a name could mean
    // another file, so it is refused too.
    if (rc == static_cast<size_t>(-1) || inLeft != 0 || rc != 0) return text;
    result.resize(result.size() - outLeft);
    return result;
}

bool IsAscii(const std::string &s) {
    for (unsigned char c : s)
        if (c & 0x80) return false;
    return true;
}

}  // namespace

// A name the code page cannot express comes back as the UTF-8 bytes typed.
std::string ToLibraryName(const std::string &typed) {
    return IsAscii(typed) ? typed : Convert(typed, AnsiCharsetName(), "UTF-8");
}

std::string FromLibraryName(const std::string &name) {
    return IsAscii(name) ? name : Convert(name, "UTF-8", AnsiCharsetName());
}

// Finds the file on this machine and puts its actual name behind the drive and folder part of dos.
// If "L:\A\x.txt" resolves to a file named X.TXT, the result is "L:\A\X.TXT"; when nothing is
// found, dos comes back unchanged.
std::string CreatedName(const std::string &dos) {
    char host[4096];
    struct stat st {};
    if (txfile_host_resolve(dos.c_str(), host, sizeof host) != 0 || stat(host, &st) != 0)
        return dos;
    const char *base = std::strrchr(host, '/');
    base = base ? base + 1 : host;
    // The colon counts as well, so "L:X.TXT" keeps the prefix "L:".
    size_t cut = dos.find_last_of("\\:");
    std::string prefix = cut == std::string::npos ? std::string() : dos.substr(0, cut + 1);
    return prefix + ToLibraryName(base);
}

bool FindCharSet(const std::string &text, txfile_charset *out) {
    return txfile_charset_find(txfile_charset_parse(text.c_str()), out) != 0;
}

}  // namespace cli
