// The decoders and encoders behind conversions through Unicode: UTF-8, UTF-16LE, the
// single-byte sets through their Unicode tables, and the PC double-byte code pages
// through their generated mappings. Characters a target lacks take the fallbacks of the
// table building (box, symbol, ASCII and accent), then the default byte.
#include "charsets/unicode_codec.h"

#include <cstring>

#include "charsets/unicode_table.h"
#include "charsets/xlat_table.h"
#include "frame/windows.h"

namespace txf {

namespace {

// Converts text one byte at a time: UniDecodeByte turns bytes into code points or the markers
// kUniMalformed and kUniUnmapped, and UniEncode turns one such result into target bytes. Both
// sides need their Init call first, which picks the kind and builds the lookup tables, and their
// Free call last. Partial characters wait in the UniDecoder between calls, so text may be split
// anywhere; UniDecodeEnd picks up what is left at the end. Table-based encoders cover
// U+0000..U+FFFF directly, with one bit per code point telling real characters from fallbacks.
constexpr size_t kBmp = 0x10000;
constexpr size_t kExactBytes = kBmp / 8;

// Eight code points share a byte, lowest bit first: U+0041 is byte 8, bit 1. There is no range
// check, so cp must be below kBmp.
bool ExactBit(const uint8_t *bits, uint32_t cp) { return (bits[cp >> 3] >> (cp & 7)) & 1; }
void SetExact(uint8_t *bits, uint32_t cp) { bits[cp >> 3] |= static_cast<uint8_t>(1u << (cp & 7)); }

// The code points for which a fallback other than the default byte can exist.
template <class Visit>
void ForEachFallbackCandidate(Visit visit) {
    for (uint32_t u = 0x20; u <= AccentFallbackLast; ++u) visit(static_cast<uint16_t>(u));
    for (uint32_t u = BoxFallbackFirst; u <= BoxFallbackLast; ++u) visit(static_cast<uint16_t>(u));
    // Only an entry with both fields zero ends the table; one with a single zero field is still
    // visited.
    for (const SymbolFallbackEntry *s = SymbolFallback; s->code != 0 || s->byte != 0; ++s)
        visit(s->code);
}

int Utf8Bytes(uint32_t cp, uint8_t out[4]) {
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | cp >> 6);
        out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        // U+20AC gives E2h 82h ACh: the top four bits go in the lead byte, then six bits in each
        // of the others.
        out[0] = static_cast<uint8_t>(0xE0 | cp >> 12);
        out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | cp >> 18);
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

int Utf16Bytes(uint32_t cp, uint8_t out[4]) {
    if (cp < 0x10000) {
        out[0] = static_cast<uint8_t>(cp);
        out[1] = static_cast<uint8_t>(cp >> 8);
        return 2;
    }
    // U+1F600 leaves v = F600h, so hi is D83Dh and lo is DE00h, written low byte first as 3Dh D8h
    // 00h DEh.
    uint32_t v = cp - 0x10000;
    uint16_t hi = static_cast<uint16_t>(0xD800 | v >> 10),
             lo = static_cast<uint16_t>(0xDC00 | (v & 0x3FF));
    out[0] = static_cast<uint8_t>(hi);
    out[1] = static_cast<uint8_t>(hi >> 8);
    out[2] = static_cast<uint8_t>(lo);
    out[3] = static_cast<uint8_t>(lo >> 8);
    return 4;
}

// A malformed sequence of n bytes given as result `slot` (at most four bytes are kept
// for the report).
uint32_t Malformed(UniDecoder *d, int slot, const uint8_t *bytes, int n) {
    // The slot is the result's index in out, so when one byte yields two results each report stays
    // with its own. Clearing atStart keeps a later U+FEFF as a character.
    d->badLen[slot] = static_cast<uint8_t>(n > 4 ? 4 : n);
    std::memmove(d->bad[slot], bytes, d->badLen[slot]);
    d->atStart = false;
    return kUniMalformed;
}

// A decoded character, with a leading byte-order mark dropped.
int Give(UniDecoder *d, uint32_t cp, uint32_t *out) {
    // Returns how many results were written, which callers add to their own count. Only the very
    // first result can be dropped as a mark.
    bool first = d->atStart;
    d->atStart = false;
    if (first && cp == 0xFEFF) return 0;
    *out = cp;
    return 1;
}

// need counts the bytes still to come, and lo..hi is the range allowed for the next one. One byte
// can yield two results: after E3h 81h, the byte 41h gives a malformed sequence of two bytes and
// then U+0041.
int DecodeUtf8(UniDecoder *d, uint8_t b, uint32_t out[2]) {
    int n = 0;
    if (d->need != 0) {
        if (b >= d->lo && b <= d->hi) {
            // E3h 81h 82h builds 3, then C1h, then 3042h. A narrowed range applies only to the
            // second byte, so the full one comes back here.
            d->cp = d->cp << 6 | (b & 0x3Fu);
            d->lo = 0x80;
            d->hi = 0xBF;
            d->bytes[d->held++] = b;
            if (--d->need != 0) return 0;
            d->held = 0;
            return Give(d, d->cp, out);
        }
        // The sequence ends before b, which starts the next one.
        out[n] = Malformed(d, n, d->bytes, d->held);
        ++n;
        d->need = 0;
        d->held = 0;
    }
    if (b < 0x80) return n + Give(d, b, out + n);
    d->lo = 0x80;
    d->hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        d->need = 1;
        d->cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        d->need = 2;
        d->cp = b & 0x0Fu;
        if (b == 0xE0) d->lo = 0xA0;  // no overlong forms
        if (b == 0xED) d->hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        d->need = 3;
        d->cp = b & 0x07u;
        if (b == 0xF0) d->lo = 0x90;  // no overlong forms
        if (b == 0xF4) d->hi = 0x8F;  // nothing past U+10FFFF
    } else {
        // A continuation byte alone, C0h, C1h, F5h..FFh.
        out[n] = Malformed(d, n, &b, 1);
        ++n;
        return n;
    }
    d->bytes[0] = b;
    d->held = 1;
    return n;
}

int DecodeUtf16(UniDecoder *d, uint8_t b, uint32_t out[2]) {
    // Two things can be pending: the first byte of a unit in bytes[0], and a whole high surrogate
    // waiting for its partner.
    if (d->held == 0) {
        d->bytes[0] = b;
        d->held = 1;
        return 0;
    }
    d->held = 0;
    const uint16_t unit = static_cast<uint16_t>(d->bytes[0] | b << 8);
    int n = 0;
    if (d->highSurrogate != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // D83Dh followed by DE00h gives 10000h + F400h + 200h = U+1F600.
            uint32_t cp = 0x10000 + ((d->highSurrogate - 0xD800u) << 10) + (unit - 0xDC00u);
            d->highSurrogate = 0;
            return Give(d, cp, out);
        }
        // The lone surrogate is reported in its input byte order. The current unit is then judged
        // on its own, and if it is another high surrogate it waits in turn.
        const uint8_t hs[2] = {static_cast<uint8_t>(d->highSurrogate),
                               static_cast<uint8_t>(d->highSurrogate >> 8)};
        d->highSurrogate = 0;
        out[n] = Malformed(d, n, hs, 2);
        ++n;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        d->highSurrogate = unit;
        return n;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        const uint8_t ls[2] = {d->bytes[0], b};
        out[n] = Malformed(d, n, ls, 2);
        ++n;
        return n;
    }
    return n + Give(d, unit, out + n);
}

int DecodeSingle(UniDecoder *d, uint8_t b, uint32_t out[2]) {
    if (d->pcControls && (b < 0x20 || b == 0x7F)) return Give(d, b, out);
    uint16_t u = d->single[b];
    if (u == kNoUnicode) {
        // This path does not go through Give, so it must end the start of the text itself.
        d->atStart = false;
        // Controls without a character stay themselves, as the table building keeps them.
        out[0] = b < 0x20 ? b : kUniUnmapped;
        return 1;
    }
    return Give(d, u, out);
}

int DecodeDouble(UniDecoder *d, uint8_t b, uint32_t out[2]) {
    int n = 0;
    if (d->held != 0) {
        d->held = 0;
        // In these tables FFFFh marks a code without a character. The pair is looked up before b
        // is considered alone, since many trail bytes are also characters of their own.
        uint16_t u = d->pairs[d->bytes[0] << 8 | b];
        if (u != 0xFFFF) return Give(d, u, out);
        // The lead byte alone is malformed; b starts again.
        out[n] = Malformed(d, n, d->bytes, 1);
        ++n;
    }
    uint16_t u = d->single[b];
    if (u != 0xFFFF) return n + Give(d, u, out + n);
    // A byte is held as a lead only if it has no character of its own and its row is not empty.
    if (d->dbcs->rows[b].last != 0) {
        d->bytes[0] = b;
        d->held = 1;
        return n;
    }
    d->atStart = false;
    out[n++] = b < 0x20 ? b : kUniUnmapped;
    return n;
}

}  // namespace

// Leaves *kind untouched when it returns false. Double-byte sets are looked up before the
// single-byte test.
bool UnicodeKindOf(CharSetId id, UniKind *kind) {
    if (id == kCharSetUtf8) {
        *kind = UniKind::Utf8;
        return true;
    }
    if (id == 47) {
        *kind = UniKind::Utf16Le;
        return true;
    }
    if (FindDbcsUnicode(id)) {
        *kind = UniKind::DoubleByte;
        return true;
    }
    if (IsSingleByteSet(id)) {
        *kind = UniKind::SingleByte;
        return true;
    }
    return false;
}

bool InitUniDecoder(UniDecoder *d, CharSetId id) {
    std::memset(d, 0, sizeof *d);
    d->atStart = true;
    if (!UnicodeKindOf(id, &d->kind)) return false;
    if (d->kind == UniKind::DoubleByte) {
        d->dbcs = FindDbcsUnicode(id);
        // This points into the generated table and is not owned; only the pairs allocated below
        // belong to the decoder.
        d->single = d->dbcs->single;
        // The rows unfolded into one table of every pair, for one lookup a character.
        auto *pairs = static_cast<uint16_t *>(LocalAllocPtr(HeapKind::Buffer, 2 * 65536));
        if (!pairs) return false;
        for (int lead = 0; lead < 256; ++lead)
            for (int second = 0; second < 256; ++second)
                pairs[lead << 8 | second] = DbcsPairUnicode(d->dbcs, static_cast<uint8_t>(lead),
                                                            static_cast<uint8_t>(second));
        d->pairs = pairs;
    } else if (d->kind == UniKind::SingleByte) {
        // The cache slot may be reused later: the decoder keeps its own copy.
        auto *copy = static_cast<uint16_t *>(LocalAllocPtr(HeapKind::Buffer, 512));
        const uint16_t *t = LoadUnicodeTable(id);
        if (!copy || !t) {
            LocalFreePtr(copy);
            return false;
        }
        std::memcpy(copy, t, 512);
        d->single = copy;
        // The PC code pages show their display symbols at the control bytes; as text they
        // are the controls, as iconv and every other PC program takes them.
        d->pcControls = copy[0x01] == 0x263A && copy[0x7F] == 0x2302;
    }
    return true;
}

void FreeUniDecoder(UniDecoder *d) {
    // Only a single-byte decoder owns its single table. Both pointers are cleared afterwards so
    // that a second call does not free the same block again.
    if (d->kind == UniKind::SingleByte) LocalFreePtr(const_cast<uint16_t *>(d->single));
    LocalFreePtr(const_cast<uint16_t *>(d->pairs));
    d->single = nullptr;
    d->pairs = nullptr;
}

// Returns the number of results in out, 0 to 2. For a kUniMalformed at out[i], the offending bytes
// are in bad[i].
int UniDecodeByte(UniDecoder *d, uint8_t b, uint32_t out[2]) {
    switch (d->kind) {
        case UniKind::Utf8:
            return DecodeUtf8(d, b, out);
        case UniKind::Utf16Le:
            return DecodeUtf16(d, b, out);
        case UniKind::SingleByte:
            return DecodeSingle(d, b, out);
        case UniKind::DoubleByte:
            return DecodeDouble(d, b, out);
    }
    return 0;
}

bool UniDecodeEnd(UniDecoder *d) {
    bool cut = !UniDecoderIdle(d);
    if (cut) {
        uint8_t held[4];
        int n = 0;
        // Bytes are gathered oldest first: UTF-16 text ending in 3Dh D8h 00h reports the high
        // surrogate's two bytes and then the odd one. The report goes to slot 0, and no code point
        // is given, only the return value.
        if (d->highSurrogate != 0) {
            held[n++] = static_cast<uint8_t>(d->highSurrogate);
            held[n++] = static_cast<uint8_t>(d->highSurrogate >> 8);
        }
        for (int k = 0; k < d->held && n < 4; ++k) held[n++] = d->bytes[k];
        Malformed(d, 0, held, n);
    }
    d->need = 0;
    d->held = 0;
    d->highSurrogate = 0;
    return cut;
}

bool InitUniEncoder(UniEncoder *e, CharSetId id, uint8_t defaultByte) {
    std::memset(e, 0, sizeof *e);
    e->defaultByte = defaultByte;
    if (!UnicodeKindOf(id, &e->kind)) return false;
    if (e->kind == UniKind::Utf8 || e->kind == UniKind::Utf16Le) {
        // UTF-16LE writes two bytes even for ASCII, so only UTF-8 qualifies.
        e->asciiSame = e->kind == UniKind::Utf8;
        return true;
    }
    if (e->kind == UniKind::SingleByte) {
        uint16_t table[256];
        const uint16_t *t = LoadUnicodeTable(id);
        if (!t) return false;
        // The copy is read again for the fallbacks below, whatever happens to the table cache
        // meanwhile.
        std::memcpy(table, t, sizeof table);
        e->blockId = LocalAlloc(HeapKind::Buffer, kBmp + kExactBytes);
        auto *mem = static_cast<uint8_t *>(LocalLock(e->blockId, HeapKind::Buffer));
        if (!mem) return false;
        e->singleOf = mem;
        e->exact = mem + kBmp;
        // Every code point starts as the default byte with no exact bit; the passes below
        // overwrite what the set can do better.
        std::memset(e->singleOf, defaultByte, kBmp);
        // The lowest byte of each character wins; a space goes to 20h when the set has
        // it there.
        for (int j = 255; j >= 0; --j) {
            uint16_t u = table[j];
            if (u == kNoUnicode) continue;
            e->singleOf[u] = static_cast<uint8_t>(j);
            SetExact(e->exact, u);
        }
        if (table[0x20] == 0x20) e->singleOf[0x20] = 0x20;
        // Controls the set lacks stay themselves, as the table building keeps them.
        for (uint16_t u = 0; u < 0x80; u = u == 0x1F ? 0x7F : u + 1)
            if (!ExactBit(e->exact, u)) {
                // The loop takes 00h..1Fh, then jumps to 7Fh. In a PC code page whose byte 01h
                // shows U+263A, both U+263A and U+0001 end up as 01h.
                e->singleOf[u] = static_cast<uint8_t>(u);
                SetExact(e->exact, u);
            }
        // This runs after the exact passes so that a fallback never replaces a real character. The
        // exact bit stays clear, so UniEncode reports these as Fallback.
        ForEachFallbackCandidate([&](uint16_t u) {
            if (!ExactBit(e->exact, u)) e->singleOf[u] = FallbackByte(u, table, defaultByte);
        });
        e->asciiSame = true;
        // The exact bit is needed too: a missing character that equals the default byte would
        // otherwise look unchanged.
        for (uint16_t u = 0; u < 0x80 && e->asciiSame; ++u)
            e->asciiSame = e->singleOf[u] == u && ExactBit(e->exact, u);
        return true;
    }
    // Double-byte: invert the mapping, lowest code first, then the encoder's choices.
    const DbcsUnicodeTable *t = FindDbcsUnicode(id);
    // The 16-bit codes come first and the bits after them, 139264 bytes in one block.
    e->blockId = LocalAlloc(HeapKind::Buffer, kBmp * 2 + kExactBytes);
    auto *mem = static_cast<uint8_t *>(LocalLock(e->blockId, HeapKind::Buffer));
    if (!mem) return false;
    e->codeOf = reinterpret_cast<uint16_t *>(mem);
    e->exact = mem + kBmp * 2;
    auto put = [&](uint16_t u, uint16_t code) {
        // The first code for a character wins, so the order of the loops below sets the
        // preference: single bytes, then pairs in rising order.
        if (u == 0xFFFF || ExactBit(e->exact, u)) return;
        e->codeOf[u] = code;
        SetExact(e->exact, u);
    };
    for (int b = 0; b < 256; ++b) put(t->single[b], static_cast<uint16_t>(b));
    for (int lead = 0; lead < 256; ++lead) {
        const DbcsUnicodeRow &r = t->rows[lead];
        if (r.last == 0) continue;
        for (int s = r.first; s <= r.last; ++s)
            put(t->pairs[r.offset + static_cast<uint32_t>(s - r.first)],
                static_cast<uint16_t>(lead << 8 | s));
    }
    for (size_t k = 0; k < t->extraCount; ++k) {
        // Extras overwrite unconditionally, so they have to come after the inverted mapping.
        e->codeOf[t->extras[k].unicode] = t->extras[k].code;
        SetExact(e->exact, t->extras[k].unicode);
    }
    for (uint16_t u = 0; u < 0x80; u = u == 0x1F ? 0x7F : u + 1)
        if (!ExactBit(e->exact, u)) {
            e->codeOf[u] = u;
            SetExact(e->exact, u);
        }
    // Gives -1 for a character the set lacks, so a default byte filled in below is not taken for a
    // real code.
    auto find = [&](uint16_t v) { return ExactBit(e->exact, v) ? int{e->codeOf[v]} : -1; };
    // The counter is wider than 16 bits because a uint16_t would wrap to 0 after FFFFh and never
    // reach kBmp.
    for (size_t u = 0; u < kBmp; ++u)
        if (!ExactBit(e->exact, static_cast<uint32_t>(u))) e->codeOf[u] = defaultByte;
    ForEachFallbackCandidate([&](uint16_t u) {
        if (!ExactBit(e->exact, u))
            e->codeOf[u] = static_cast<uint16_t>(FallbackCode(u, find, defaultByte));
    });
    e->asciiSame = true;
    for (uint16_t u = 0; u < 0x80 && e->asciiSame; ++u) e->asciiSame = e->codeOf[u] == u;
    return true;
}

void FreeUniEncoder(UniEncoder *e) {
    // The tables and the bits all lie in this one block, so one call releases them.
    LocalFree(e->blockId);
    e->blockId = 0;
    e->singleOf = nullptr;
    e->codeOf = nullptr;
    e->exact = nullptr;
}

int UniEncode(const UniEncoder *e, uint32_t cp, uint8_t out[4], UniOutcome *how) {
    // The decoder's markers are not characters: they become the replacement character in the
    // Unicode forms and the default byte elsewhere, and count as Fallback.
    const bool bad = cp == kUniMalformed || cp == kUniUnmapped;
    *how = bad ? UniOutcome::Fallback : UniOutcome::Exact;
    switch (e->kind) {
        case UniKind::Utf8:
            return Utf8Bytes(bad ? kUniReplacement : cp, out);
        case UniKind::Utf16Le:
            return Utf16Bytes(bad ? kUniReplacement : cp, out);
        case UniKind::SingleByte:
            // The tables end at U+FFFF, so anything above, such as U+1F600, must not be used as an
            // index.
            if (bad || cp >= kBmp) {
                *how = UniOutcome::Fallback;
                out[0] = e->defaultByte;
                return 1;
            }
            if (!ExactBit(e->exact, cp)) *how = UniOutcome::Fallback;
            out[0] = e->singleOf[cp];
            return 1;
        case UniKind::DoubleByte: {
            uint16_t code = e->defaultByte;
            if (bad || cp >= kBmp) {
                *how = UniOutcome::Fallback;
            } else {
                if (!ExactBit(e->exact, cp)) *how = UniOutcome::Fallback;
                code = e->codeOf[cp];
            }
            // A code below 100h is a single byte; 8140h, for example, goes out as 81h and then
            // 40h.
            if (code < 0x100) {
                out[0] = static_cast<uint8_t>(code);
                return 1;
            }
            out[0] = static_cast<uint8_t>(code >> 8);
            out[1] = static_cast<uint8_t>(code);
            return 2;
        }
    }
    return 0;
}

}  // namespace txf
