// The txfile command's subcommands. Each group lives in its own cmd_*.cpp file and is
// listed once in the table of main.cpp.
//
// A command is a `Command` object defined at global scope in its file:
//     extern const Command kCommand_send = {"send", "...", RunSend, kSendHelp};
// and listed with one line, TXFILE_COMMAND(send), in main.cpp's table. A group with
// subcommands (txfile name check ...) keeps a table of its own the same way and hands
// it to cli::RunSubcommand (cli_util.h). `run` handles --help itself: cli::Options and
// cli::RunSubcommand do that.
#pragma once

struct Command {
    const char *name;                   // "send", "name", "ls", ...
    const char *summary;                // one line for the tool's --help
    int (*run)(int argc, char **argv);  // argv[0] is the subcommand's name
    const char *help;                   // the subcommand's --help text, with a worked example
};

// One line of a command table: the address of `kCommand_<id>`, declared here so that
// the table needs no separate list of declarations.
#define TXFILE_COMMAND(id)                  \
    [] {                                    \
        extern const Command kCommand_##id; \
        return &kCommand_##id;              \
    }()

// Exit statuses.
enum { EXIT_OK = 0, EXIT_LIBRARY = 1, EXIT_USAGE = 2 };
