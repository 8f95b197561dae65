// The registry's extension calls (txfile_ext.h): the sets, names and kinds of the one
// generated list, for programs and for the command.
#include <cstring>

#include "charsets/charset_registry.h"
#include "txfile_ext.h"

namespace txf {
namespace {

uint16_t KindNumber(CharSetKind kind) {
    switch (kind) {
        case CharSetKind::SingleByte:
            return TXFILE_CHARSET_SINGLE_BYTE;
        case CharSetKind::DoubleByte:
            return TXFILE_CHARSET_DOUBLE_BYTE;
        case CharSetKind::Identity:
            return TXFILE_CHARSET_IDENTITY;
        case CharSetKind::Unicode:
            return TXFILE_CHARSET_UNICODE;
    }
    // Reached only by a value outside the four enumerators, since each case returns.
    return 0;
}

const char *KindName(CharSetKind kind) {
    switch (kind) {
        case CharSetKind::SingleByte:
            return "single";
        case CharSetKind::DoubleByte:
            return "double";
        case CharSetKind::Identity:
            return "identity";
        case CharSetKind::Unicode:
            return "unicode";
    }
    return "";
}

// Copies the pointers, not the text: the strings and the alias list still belong to the registry
// entry, and the caller must not free them.
void Fill(const CharSetEntry &e, txfile_charset *out) {
    out->id = e.id;
    out->kind = KindNumber(e.kind);
    out->kind_name = KindName(e.kind);
    out->name = e.name;
    out->aliases = e.aliases;
    out->description = e.description;
    out->code_page = e.codePage;
    out->windows_set = e.windowsSet;
}

}  // namespace
}  // namespace txf

extern "C" {

size_t txfile_charset_count(void) { return txf::AllCharSets().size(); }

// The index is a position in the list, from 0 to the count less one, not a CharSetId. On failure
// the result is 0 and the caller's struct is left as it was.
int txfile_charset_at(size_t index, txfile_charset *out) {
    auto sets = txf::AllCharSets();
    if (!out || index >= sets.size()) return 0;
    txf::Fill(sets[index], out);
    return 1;
}

int txfile_charset_find(uint16_t id, txfile_charset *out) {
    const txf::CharSetEntry *e = txf::FindCharSet(id);
    // A null out gives 0 even for a known id, so the call cannot serve as a bare existence test.
    if (!out || !e) return 0;
    txf::Fill(*e, out);
    return 1;
}

uint16_t txfile_charset_parse(const char *text) {
    // Must come before strlen, which cannot take null; the caller sees the same 0 as for unknown
    // text.
    if (!text) return 0;
    return txf::ParseCharSet(std::string_view(text, std::strlen(text)));
}

}  // extern "C"
