// The txfile command's subcommands. Each group lives in its own cmd_*.cpp file and is
// listed once in the table of main.cpp.
#pragma once

struct Command {
    const char *name;     // "send", "name", "ls", ...
    const char *summary;  // one line for the tool's --help
    int (*run)(int argc, char **argv);  // argv[0] is the subcommand's name
    const char *help;     // the subcommand's --help text, with a worked example
};

// Exit statuses.
enum { EXIT_OK = 0, EXIT_LIBRARY = 1, EXIT_USAGE = 2 };
