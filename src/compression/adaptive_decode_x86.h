// The inner loop of the adaptive decoder written for x86-64 processors with BMI2, used by
// the block loop of adaptive_decode_blocks.cpp for whole groups of codes.
//
// The C form of the same loop runs at about 46 instructions a code, and the compiler keeps
// some of its values on the stack: those reloads come after the model's stores, whose
// addresses are known late, and wait behind them. Here every value stays in a register
// (34 instructions a code), and the model is updated exactly as UpdateModel does it.
//
// What the loop does for each code of a group of four, after one refill of the reservoir:
// the code's length and position by one lookup, END_CODE stops; the entry's symbol and
// count, the first entry of that count, the swap; a count reaching 255 stops before the
// halving; the run layer's state moves on, and a symbol that needs more than a plain store
// (a repeat count; for method 4 a byte of the space code at 0x80 or above) stops with the
// symbol and the run layer as they were before it. Every stop leaves the reservoir after
// the code, so the caller finishes that code and goes on.
#pragma once

#include <cstdint>

namespace txf {

#if defined(__x86_64__) && defined(__GNUC__)
#define TXFILE_FAST_DECODE 1

// The decoder's place while the loop runs. key: the run layer's state in bits 8 and up,
// the previous symbol in bits 0-7.
struct FastPlace {
    uint64_t reservoir;
    uint64_t bits;
    const uint8_t *in;
    uint8_t *op;
    uint64_t key;
};

enum FastStop : unsigned {
    kFastLimit = 0,   // the input or the output room for a group ran out
    kFastSymbol = 1,  // `word` is a symbol the caller puts (run layer not yet applied)
    kFastHalve = 2,   // `word` is the entry word before the update; the counts want halving
    kFastEnd = 3,     // END_CODE was taken
};

// True when the processor has BMI2 and the portable form is not asked for.
bool FastDecodeEnabled();

// One code, as text for the assembler. Registers: A position, B entry word then symbol,
// C count, D first entry of that count, E scratch.
#define TXFILE_FAST_CODE(TEXT_TEST)          \
    "movq %[res], %[A]\n\t"                  \
    "shrq $53, %[A]\n\t"                     \
    "movzwl (%[peek],%[A],2), %k[A]\n\t"     \
    "movl %k[A], %k[E]\n\t"                  \
    "andl $15, %k[E]\n\t"                    \
    "shlxq %[E], %[res], %[res]\n\t"         \
    "subl %k[E], %k[bits]\n\t"               \
    "cmpl $0xfff, %k[A]\n\t"                 \
    "ja 8f\n\t"                              \
    "shrl $4, %k[A]\n\t"                     \
    "movzwl (%[entry],%[A],2), %k[B]\n\t"    \
    "movzbl %b[B], %k[C]\n\t"                \
    "movzwl 512(%[entry],%[C],2), %k[D]\n\t" \
    "movzwl (%[entry],%[D],2), %k[E]\n\t"    \
    "movw %w[E], (%[entry],%[A],2)\n\t"      \
    "leal 1(%q[B]), %k[E]\n\t"               \
    "movw %w[E], (%[entry],%[D],2)\n\t"      \
    "incl %k[D]\n\t"                         \
    "movw %w[D], 512(%[entry],%[C],2)\n\t"   \
    "cmpb $254, %b[C]\n\t"                   \
    "je 7f\n\t"                              \
    "shrl $8, %k[B]\n\t"                     \
    "cmpl $0x300, %k[key]\n\t"               \
    "jae 6f\n\t" TEXT_TEST                   \
    "movzbl %b[key], %k[E]\n\t"              \
    "leal 256(%q[B]), %k[D]\n\t"             \
    "addl $256, %k[key]\n\t"                 \
    "cmpl %k[E], %k[B]\n\t"                  \
    "cmovnel %k[D], %k[key]\n\t"             \
    "movb %b[B], (%[op])\n\t"                \
    "incq %[op]\n\t"

// The loop around four codes: one refill, the codes, the limits; then the stops. It
// starts a 64-byte line: where the compiler happened to place it, method 8's copy ran 12%
// slower than method 4's on the same stream.
#define TXFILE_FAST_LOOP(TEXT_TEST)                                                  \
    ".p2align 6\n"                                                                   \
    "1:\n\t"                                                                         \
    "movq (%[in]), %[E]\n\t"                                                         \
    "bswapq %[E]\n\t"                                                                \
    "shrxq %[bits], %[E], %[E]\n\t"                                                  \
    "orq %[E], %[res]\n\t"                                                           \
    "movl $63, %k[E]\n\t"                                                            \
    "subl %k[bits], %k[E]\n\t"                                                       \
    "shrl $3, %k[E]\n\t"                                                             \
    "addq %[E], %[in]\n\t"                                                           \
    "orl $56, %k[bits]\n\t" TXFILE_FAST_CODE(TEXT_TEST) TXFILE_FAST_CODE(TEXT_TEST) \
        TXFILE_FAST_CODE(TEXT_TEST) TXFILE_FAST_CODE(TEXT_TEST)                      \
    "cmpq %[olim], %[op]\n\t"                                                        \
    "jae 9f\n\t"                                                                     \
    "cmpq %[ilim], %[in]\n\t"                                                        \
    "jbe 1b\n"                                                                       \
    "9:\n\t"                                                                         \
    "xorl %k[E], %k[E]\n\t"                                                          \
    "jmp 5f\n"                                                                       \
    "6:\n\t"                                                                         \
    "movl $1, %k[E]\n\t"                                                             \
    "jmp 5f\n"                                                                       \
    "7:\n\t"                                                                         \
    "movl $2, %k[E]\n\t"                                                             \
    "jmp 5f\n"                                                                       \
    "8:\n\t"                                                                         \
    "movl $3, %k[E]\n"                                                               \
    "5:\n\t"

#define TXFILE_FAST_OPERANDS                                                          \
    : [res] "+r"(p.reservoir), [bits] "+r"(p.bits), [in] "+r"(p.in), [op] "+r"(p.op),     \
      [key] "+r"(p.key), [A] "=&r"(a), [B] "=&r"(b), [C] "=&r"(c), [D] "=&r"(d),          \
      [E] "=&r"(e)                                                                        \
    : [entry] "r"(entry), [peek] "r"(peek), [olim] "m"(opLimit), [ilim] "m"(inLimit) \
    : "cc", "memory"

// Decodes groups of four codes while p.in <= inLimit (eight bytes can be loaded) and
// p.op < opLimit (four bytes can be stored); the caller has seen to both for the first
// group. entry: the model's words as FreqModel keeps them (the countStart words 256 words
// on); peek: the table of codes. *position is the last code's position (not for kFastEnd).
template <bool kTextSymbols>
inline FastStop FastCodes(FastPlace &p, uint16_t *entry, const uint16_t *peek,
                          const uint8_t *inLimit, uint8_t *opLimit, unsigned *position,
                          unsigned *word) {
    uint64_t a, b, c, d, e;
    if constexpr (kTextSymbols)  // method 4: symbols at 0x80 or above go to the space code
        asm volatile(TXFILE_FAST_LOOP("cmpl $0x80, %k[B]\n\tjae 6f\n\t") TXFILE_FAST_OPERANDS);
    else
        asm volatile(TXFILE_FAST_LOOP("") TXFILE_FAST_OPERANDS);
    (void)c;
    (void)d;
    *position = static_cast<unsigned>(a);
    *word = static_cast<unsigned>(b);
    return static_cast<FastStop>(e);
}

#undef TXFILE_FAST_OPERANDS
#undef TXFILE_FAST_LOOP
#undef TXFILE_FAST_CODE

#endif

}  // namespace txf
