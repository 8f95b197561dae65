/* transfer: a download as the library does it, from C. Copies a DOS text file (CR LF
 * lines, perhaps a final Ctrl-Z) into a file with LF lines, through the text mode on
 * both ends, and prints the counters. With no arguments it makes its own DOS file.
 *
 *   cc transfer.c $(pkg-config --cflags --libs txfile) -o transfer && ./transfer IN OUT
 */
#include <stdio.h>
#include <string.h>
#include <txfile.h>

static int fail(const char *what) {
    char message[TXFILE_NAME_MAX];
    uint16_t code = TXFILEERRORVAL();
    TXFILEERRORSTRING((int16_t)code, message, sizeof message);
    fprintf(stderr, "transfer: %s: %s (error %u)\n", what, message, (unsigned)code);
    return 1;
}

int main(int argc, char **argv) {
    char in[TXFILE_NAME_MAX] = "DOS.TXT";
    char out[TXFILE_NAME_MAX] = "UNIX.TXT";
    char buffer[4096];
    uint16_t src, dst, got = 0;

    if (argc == 3) {
        strncpy(in, argv[1], sizeof in - 1);
        strncpy(out, argv[2], sizeof out - 1);
    } else {
        static const char sample[] = "Dear host,\r\nthree lines\r\nfor you.\r\n\x1a";
        uint16_t h = TXFILECREATE(in, 1);
        if (!h || !TXFILEWRITE(h, sample, (uint16_t)strlen(sample), NULL) || !TXFILECLOSE(h))
            return fail(in);
    }

    src = TXFILEOPEN(in, 0);
    if (!src) return fail(in);
    /* Reading drops the CR of each line and stops at a Ctrl-Z. */
    if (TXFILESETTRANSLATION(src, TM_DROP_CR | TM_CTRLZ_ENDS_FILE, 8) != 0) return fail(in);
    dst = TXFILECREATE(out, 1);
    if (!dst) return fail(out);

    for (;;) {
        if (!TXFILEREAD(src, buffer, sizeof buffer, &got)) return fail(in);
        if (got == 0) break;
        if (!TXFILEWRITE(dst, buffer, got, NULL)) return fail(out);
    }
    printf("%s: %lu bytes read, %lu handed on\n", in, (unsigned long)TXFILEGETBYTESREAD(src, 0),
           (unsigned long)TXFILEGETBYTESREAD(src, 1));
    printf("%s: %lu bytes written\n", out, (unsigned long)TXFILEGETBYTESWRITTEN(dst, 1));
    if (!TXFILECLOSE(src)) return fail(in);
    if (!TXFILECLOSE(dst)) return fail(out);
    return 0;
}
