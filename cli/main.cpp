// txfile: move files between this machine and host computers through the library's
// conversion layers.
#include <cstdio>
#include <cstring>

#include "commands.h"

static const Command kCommands[] = {
    {nullptr, nullptr, nullptr, nullptr},
};

int main(int argc, char **argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: txfile COMMAND [options]\n");
        for (const Command *c = kCommands; c->name; ++c) std::printf("  %-10s %s\n", c->name, c->summary);
        return argc < 2 ? EXIT_USAGE : EXIT_OK;
    }
    for (const Command *c = kCommands; c->name; ++c)
        if (std::strcmp(argv[1], c->name) == 0) return c->run(argc - 1, argv + 1);
    std::fprintf(stderr, "txfile: unknown command '%s' (see txfile --help)\n", argv[1]);
    return EXIT_USAGE;
}
