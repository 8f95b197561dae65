// Parsing of the character-set options shared by send, receive and xlat.
#include "xlat_options.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "charset_names.h"
#include "txfile.h"

namespace {

// Friendly names of the national variants, as the rows of the national sets show them.
// Variants with the same table on ISO 8859-1 but different HP Roman-8 rows get separate
// numbers; any number 0..17 may also be given as such.
struct NationalName {
    const char *name;
    uint16_t variant;
};
constexpr NationalName kNationalNames[] = {
    {"none", 0},           {"norwegian", 1},     {"dutch", 2},     {"french-canadian", 3},
    {"finnish", 4},        {"french", 5},        {"belgian", 6},   {"canadian", 7},
    {"swiss", 8},          {"german", 9},        {"swiss-german", 10}, {"italian", 11},
    {"latin-american", 12}, {"danish", 13},      {"portuguese", 14}, {"spanish", 15},
    {"swedish", 16},       {"british", 17},      {"uk", 17},
};

constexpr uint16_t kNationalBases[] = {15, 5, 6};

bool IsNationalBase(uint16_t id) {
    for (uint16_t b : kNationalBases)
        if (b == id) return true;
    return false;
}

// "NAME=VALUE" or "NAME VALUE": 1 with *value set, 0 when argv[*i] is not --NAME.
int TakeValue(int argc, char **argv, int *i, const char *name, const char **value) {
    const char *arg = argv[*i];
    size_t n = std::strlen(name);
    if (std::strncmp(arg, "--", 2) != 0 || std::strncmp(arg + 2, name, n) != 0) return 0;
    const char *rest = arg + 2 + n;
    if (*rest == '=') {
        *value = rest + 1;
        ++*i;
        return 1;
    }
    if (*rest != '\0') return 0;
    if (*i + 1 >= argc) {
        *value = nullptr;
        ++*i;
        return 1;
    }
    *value = argv[*i + 1];
    *i += 2;
    return 1;
}

bool ParseSet(const char *text, uint16_t *out, const char *option, const char *command) {
    const CliCharSet *s = text ? FindCliCharSet(text) : nullptr;
    if (!s) {
        std::fprintf(stderr, "txfile %s: %s: unknown character set '%s' (see txfile charsets)\n",
                     command, option, text ? text : "");
        return false;
    }
    *out = s->id;
    return true;
}

}  // namespace

const char *NationalVariantName(uint16_t variant) {
    for (const NationalName &n : kNationalNames)
        if (n.variant == variant) return n.name;
    return nullptr;
}

int TakeXlatOption(int argc, char **argv, int *i, XlatOptions *o, const char *command) {
    const char *value = nullptr;
    if (TakeValue(argc, argv, i, "from", &value))
        return ParseSet(value, &o->source, "--from", command) ? 1 : -1;
    if (TakeValue(argc, argv, i, "to", &value))
        return ParseSet(value, &o->target, "--to", command) ? 1 : -1;
    if (TakeValue(argc, argv, i, "xlat-flags", &value)) {
        char *end = nullptr;
        unsigned long f = value ? std::strtoul(value, &end, 16) : 0;
        if (!value || !*value || *end != '\0' || f > 0xFFFF) {
            std::fprintf(stderr, "txfile %s: --xlat-flags wants a hexadecimal word, not '%s'\n",
                         command, value ? value : "");
            return -1;
        }
        o->flags = static_cast<uint16_t>(f);
        o->flagsGiven = true;
        return 1;
    }
    if (TakeValue(argc, argv, i, "national", &value)) {
        if (value) {
            char *end = nullptr;
            unsigned long v = std::strtoul(value, &end, 10);
            if (*value && *end == '\0' && v <= 17) {
                o->variant = static_cast<uint16_t>(v);
                o->nationalGiven = true;
                return 1;
            }
            for (const NationalName &n : kNationalNames)
                if (strcasecmp(value, n.name) == 0) {
                    o->variant = n.variant;
                    o->nationalGiven = true;
                    return 1;
                }
        }
        std::fprintf(stderr,
                     "txfile %s: --national wants 0..17 or a name (german, french, ...), not "
                     "'%s'\n",
                     command, value ? value : "");
        return -1;
    }
    return 0;
}

bool FinishXlatOptions(XlatOptions *o, const char *command) {
    if (!o->any()) return true;
    if (!o->source && !o->target) {
        std::fprintf(stderr, "txfile %s: --xlat-flags and --national need --from or --to\n",
                     command);
        return false;
    }
    if (!o->source) o->source = o->target;
    if (!o->target) o->target = o->source;
    if (!o->flagsGiven) o->flags = XF_ENABLE;
    if (o->nationalGiven && o->variant != 0 &&
        !(o->flags & (XF_NATIONAL_IN | XF_NATIONAL_OUT))) {
        if (IsNationalBase(o->target))
            o->flags |= XF_NATIONAL_OUT;
        else if (IsNationalBase(o->source))
            o->flags |= XF_NATIONAL_IN;
        else {
            std::fprintf(stderr,
                         "txfile %s: --national needs ISO-8859-1, DEC-MCS or HP-ROMAN8 on one "
                         "side\n",
                         command);
            return false;
        }
    }
    return true;
}

