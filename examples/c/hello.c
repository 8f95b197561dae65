/* hello: the txfile name services from C. Checks each name given (or a few of its own)
 * against the 8.3 form and prints its full drive-and-directory name.
 *
 *   cc hello.c $(pkg-config --cflags --libs txfile) -o hello && ./hello A.TXT ..\\B.TXT
 */
#include <stdio.h>

#include <txfile.h>

static void show(const char *name) {
    char full[TXFILE_NAME_MAX];
    char message[TXFILE_NAME_MAX];

    TXFILEERRORCLEAR();
    if (TXFILEVALIDATEFILENAME(name) && TXFILEGETFULLNAME(name, full)) {
        printf("%s -> %s\n", name, full);
        return;
    }
    TXFILEERRORSTRING((int16_t)TXFILEERRORVAL(), message, sizeof message);
    printf("%s: %s\n", name, message);
}

int main(int argc, char **argv) {
    static const char *const samples[] = {"HELLO.TXT", "LONGFILENAME.TXT", "..\\UP\\.\\A.B"};
    char path[TXFILE_NAME_MAX];
    int i;

    if (!TXFILEGETPATH(path)) {
        fprintf(stderr, "hello: no current directory (error %u)\n", (unsigned)TXFILEERRORVAL());
        return 1;
    }
    printf("current directory: %s\n", path);
    if (argc > 1) {
        for (i = 1; i < argc; ++i) show(argv[i]);
    } else {
        for (i = 0; i < (int)(sizeof samples / sizeof samples[0]); ++i) show(samples[i]);
    }
    return 0;
}
