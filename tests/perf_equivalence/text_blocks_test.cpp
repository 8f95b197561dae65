// The text-mode block paths, with AVX2 and in their portable form, against the byte loops
// they stand in for: every combination of the flags each direction looks at, random and
// edge-case inputs, calls of sizes that cut the input at the stream buffer's edges and
// inside the scans' 16- and 32-byte steps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/host_config.h"
#include "streams/file_object.h"
#include "streams/text_mode.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

using txf::TextFields;

struct NameBuf {
    char buf[TXFILE_NAME_MAX] = {};
    explicit NameBuf(const std::string &s) { s.copy(buf, sizeof buf - 1); }
};

// Bytes that the conversions act on, often, among runs of plain text long enough to
// cross the scans' sixteen-byte steps and the 4096-byte buffer.
std::string MixedInput(unsigned seed, size_t size) {
    static const char kSpecial[] = {13, 10, 26, 9, 32, 32, 32, '"', '\'', '.', char(0xFF), 0};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        unsigned kind = rng() % 10;
        if (kind < 5) {
            s.push_back(kSpecial[rng() % sizeof kSpecial]);
        } else if (kind < 9) {
            s.append(rng() % 40, static_cast<char>('a' + rng() % 26));
        } else {
            s.append(rng() % 5000, 'x');
        }
    }
    s.resize(size);
    return s;
}

std::vector<std::string> Inputs() {
    std::vector<std::string> in;
    in.push_back(MixedInput(1, 20000));
    in.push_back(MixedInput(2, 9000));
    // Line ends and specials at the buffer's edges.
    std::string edges(12000, 'q');
    for (size_t at : {4094, 4095, 4096, 4097, 8191, 8192}) edges[at] = (at & 1) ? 13 : 10;
    edges[15] = 13;
    edges[16] = 10;
    in.push_back(edges);
    in.push_back(std::string("\r\n\r\r\n\n\t \t  \"x'  . \x1A tail"));
    in.push_back(std::string(5000, ' ') + "a\r\n" + std::string(4100, '\t'));
    return in;
}

// Call sizes, used in turn.
const uint16_t kChunks[] = {4096, 1, 17, 4095, 16, 3, 4097, 9000, 15, 61440};

class TextBlocks : public txftest::TempDrive {
  protected:
    uint16_t CreateFile(const char *name) {
        NameBuf n(name);
        return TXFILECREATE(n.buf, 1);
    }
    uint16_t OpenFile(const char *name) {
        NameBuf n(name);
        return TXFILEOPEN(n.buf, 0);
    }

    // Reads the whole file with text mode `flags`: through TXFILEREAD (the block path)
    // or the byte loop. Gives the bytes and the state left at the end.
    std::string Read(const std::string &data, uint16_t flags, uint16_t tab, bool blocks,
                     TextFields *state) {
        writeHostFile("IN.TXT", data);
        uint16_t h = OpenFile("IN.TXT");
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, flags, tab), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        std::string out;
        std::vector<uint8_t> buf(65536);
        for (size_t k = 0;; ++k) {
            uint16_t want = kChunks[k % std::size(kChunks)], got = 0;
            int16_t rc = blocks ? TXFILEREAD(h, buf.data(), want, &got)
                                : txf::TextReadBlockByBytes(fo, buf.data(), want, &got);
            EXPECT_EQ(rc, 1);
            if (rc != 1 || got == 0) break;
            out.append(reinterpret_cast<char *>(buf.data()), got);
        }
        *state = *fo->text;
        TXFILECLOSE(h);
        return out;
    }

    // Writes the data with text mode `flags` through TXFILEWRITE or the byte loop; gives
    // the file as written and the state before the close.
    std::string Write(const std::string &data, uint16_t flags, uint16_t tab, bool blocks,
                      TextFields *state) {
        uint16_t h = CreateFile("OUT.TXT");
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, flags, tab), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        size_t at = 0;
        for (size_t k = 0; at < data.size(); ++k) {
            uint16_t n = static_cast<uint16_t>(
                std::min<size_t>(kChunks[k % std::size(kChunks)], data.size() - at));
            uint16_t put = 0;
            const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
            int16_t rc =
                blocks ? TXFILEWRITE(h, p, n, &put) : txf::TextWriteBlockByBytes(fo, p, n, &put);
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(put, n);
            at += n;
        }
        *state = *fo->text;
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return readHostFile("OUT.TXT");
    }
};

// Field by field: the copies' padding may differ.
bool SameFields(const TextFields &a, const TextFields &b) {
    return a.flags == b.flags && a.tabWidth == b.tabWidth && a.state == b.state &&
           a.pending == b.pending && a.column == b.column && a.pushback == b.pushback &&
           a.inQuote == b.inQuote && a.minRun == b.minRun && a.linesWritten == b.linesWritten &&
           a.lastWasCR == b.lastWasCR && a.endMark == b.endMark;
}

void ExpectSameState(const TextFields &a, const TextFields &b, uint16_t flags) {
    EXPECT_TRUE(SameFields(a, b)) << "flags " << std::hex << flags << ": state " << a.state << "/"
                                  << b.state << " column " << std::dec << a.column << "/"
                                  << b.column << " pending " << a.pending << "/" << b.pending;
}

// Every combination of the flags the reader looks at.
TEST_F(TextBlocks, ReaderMatchesByteLoopForEveryFlagCombination) {
    const uint16_t kReaderFlags[] = {TM_TAB_STOPS,      TM_CR_ENDS_LINE,    TM_LF_ENDS_LINE,
                                     TM_CRLF_ENDS_LINE, TM_CTRLZ_ENDS_FILE, TM_CR_IS_LINE,
                                     TM_DROP_LF,        TM_DROP_CR};
    const std::vector<std::string> inputs = Inputs();
    for (unsigned combo = 0; combo < 256; ++combo) {
        uint16_t flags = TM_EOL_AS_CRLF;  // a writing flag, so that no combination is 0
        for (unsigned b = 0; b < 8; ++b)
            if (combo & (1u << b)) flags |= kReaderFlags[b];
        for (size_t i = 0; i < inputs.size(); ++i) {
            uint16_t tab = (i & 1) ? 3 : 8;
            TextFields slow{};
            std::string b = Read(inputs[i], flags, tab, false, &slow);
            for (bool portable : {false, true}) {
                TextFields fast{};
                txf::Host().noAvx2 = portable;
                std::string a = Read(inputs[i], flags, tab, true, &fast);
                txf::Host().noAvx2 = false;
                ASSERT_EQ(a, b) << "flags " << std::hex << flags << " input " << i << " portable "
                                << portable;
                ExpectSameState(fast, slow, flags);
            }
        }
    }
}

// Tabs read with tab stops: the spaces a call stops inside of, and the column and the
// spaces still owed where it stops, call by call, for widths that put the stops
// everywhere (and a width longer than the call).
TEST_F(TextBlocks, TabSpacesMatchTheByteLoopCallByCall) {
    std::mt19937 rng(5);
    std::string data;
    while (data.size() < 30000) {
        const unsigned kind = rng() % 6;
        data += kind < 3   ? std::string(1 + rng() % 3, '\t')
                : kind < 5 ? std::string(rng() % 12, static_cast<char>('a' + rng() % 26))
                           : std::string(kind == 5 && (rng() & 1) ? "\r\n" : "\n");
    }
    writeHostFile("IN.TXT", data);
    const uint16_t kCalls[] = {1, 2, 3, 5, 8, 13, 64, 4096, 7, 300};
    for (uint16_t tab : {1, 2, 3, 7, 8, 13, 200})
        for (uint16_t flags : {TM_TAB_STOPS, TM_TAB_STOPS | TM_DROP_CR | TM_CTRLZ_ENDS_FILE,
                               TM_TAB_STOPS | TM_CRLF_ENDS_LINE})
            for (bool portable : {false, true}) {
                txf::Host().noAvx2 = portable;
                uint16_t fast = OpenFile("IN.TXT"), slow = OpenFile("IN.TXT");
                ASSERT_EQ(TXFILESETTRANSLATION(fast, flags, tab), 0);
                ASSERT_EQ(TXFILESETTRANSLATION(slow, flags, tab), 0);
                txf::FileObject *fo = txf::LookupFile(fast), *so = txf::LookupFile(slow);
                std::vector<uint8_t> a(4096), b(4096);
                for (size_t k = 0;; ++k) {
                    const uint16_t want = kCalls[k % std::size(kCalls)];
                    uint16_t gotA = 0, gotB = 0;
                    ASSERT_EQ(TXFILEREAD(fast, a.data(), want, &gotA), 1);
                    ASSERT_EQ(txf::TextReadBlockByBytes(so, b.data(), want, &gotB), 1);
                    ASSERT_EQ(std::string(a.begin(), a.begin() + gotA),
                              std::string(b.begin(), b.begin() + gotB))
                        << "tab " << tab << " flags " << flags << " call " << k;
                    ASSERT_TRUE(SameFields(*fo->text, *so->text))
                        << "tab " << tab << " flags " << flags << " call " << k << " pending "
                        << fo->text->pending << "/" << so->text->pending;
                    if (gotA == 0) break;
                }
                txf::Host().noAvx2 = false;
                TXFILECLOSE(fast);
                TXFILECLOSE(slow);
            }
}

// Every combination of the flags the writer looks at (the others only shape
// EndOfRecord, which a block never holds).
TEST_F(TextBlocks, WriterMatchesByteLoopForEveryFlagCombination) {
    const uint16_t kWriterFlags[] = {TM_SPACES_TO_TABS, TM_TAB_STOPS,    TM_DROP_TRAILING_SPACES,
                                     TM_DROP_LF,        TM_CR_BEFORE_LF, TM_DROP_CR,
                                     TM_CTRLZ_AT_CLOSE};
    const std::vector<std::string> inputs = Inputs();
    for (unsigned combo = 0; combo < 128; ++combo) {
        uint16_t flags = TM_LF_ENDS_LINE;  // a reading flag, so that no combination is 0
        for (unsigned b = 0; b < 7; ++b)
            if (combo & (1u << b)) flags |= kWriterFlags[b];
        for (size_t i = 0; i < inputs.size(); ++i) {
            uint16_t tab = (i & 1) ? 3 : 8;
            TextFields slow{};
            std::string b = Write(inputs[i], flags, tab, false, &slow);
            for (bool portable : {false, true}) {
                TextFields fast{};
                txf::Host().noAvx2 = portable;
                std::string a = Write(inputs[i], flags, tab, true, &fast);
                txf::Host().noAvx2 = false;
                ASSERT_EQ(a, b) << "flags " << std::hex << flags << " input " << i << " portable "
                                << portable;
                ExpectSameState(fast, slow, flags);
            }
        }
    }
}

// A 255 that an insert marks as a line end stops the reader's run.
TEST_F(TextBlocks, ReaderHonoursTheInsertedLineEnd) {
    for (bool blocks : {true, false}) {
        writeHostFile("IN.TXT",
                      "abc\xFF"
                      "def\xFF");
        uint16_t h = OpenFile("IN.TXT");
        ASSERT_NE(h, 0);
        ASSERT_EQ(TXFILESETTRANSLATION(h, TM_TAB_STOPS, 8), 0);
        ASSERT_EQ(TXFILEINSERTDATA(h, "xy\xFF", 3), 1);
        txf::FileObject *fo = txf::LookupFile(h);
        uint8_t buf[64];
        uint16_t got = 0;
        ASSERT_EQ(blocks ? TXFILEREAD(h, buf, sizeof buf, &got)
                         : txf::TextReadBlockByBytes(fo, buf, sizeof buf, &got),
                  1);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), got),
                  "xy\xFF"
                  "abc\xFF"
                  "def\xFF");
        EXPECT_EQ(fo->text->endMark, 0);
        EXPECT_EQ(fo->text->column, 8);  // the second 255 is a plain byte
        TXFILECLOSE(h);
    }
}

// A write that fails in the middle leaves the same state and the same file behind as
// the byte loop: the flush that fails takes its byte along.
TEST_F(TextBlocks, WriterFailsAtTheSameByte) {
    const std::string data = MixedInput(9, 30000);
    for (unsigned nth = 1; nth <= 6; ++nth) {
        std::string files[2];
        TextFields states[2];
        for (int blocks = 0; blocks < 2; ++blocks) {
            uint16_t h = CreateFile("OUT.TXT");
            ASSERT_NE(h, 0);
            ASSERT_EQ(TXFILESETTRANSLATION(h, TM_CR_BEFORE_LF | TM_SPACES_TO_TABS, 8), 0);
            txf::FileObject *fo = txf::LookupFile(h);
            txfile_host_fail_dos_call(nth);
            for (size_t at = 0; at < data.size(); at += 1000) {
                uint16_t put = 0;
                const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
                uint16_t n = static_cast<uint16_t>(std::min<size_t>(1000, data.size() - at));
                if (blocks)
                    TXFILEWRITE(h, p, n, &put);
                else
                    txf::TextWriteBlockByBytes(fo, p, n, &put);
            }
            txfile_host_fail_dos_call(0);
            states[blocks] = *fo->text;
            TXFILECLOSE(h);
            files[blocks] = readHostFile("OUT.TXT");
        }
        EXPECT_EQ(files[0], files[1]) << "failing DOS call " << nth;
        ExpectSameState(states[0], states[1], 0);
    }
}

// ---- Batched writes: calls big enough that the writer's flushes go to DOS together ----

// What a run of writes left: each call's result, count, error and state, then the close
// and the file.
struct WriteTranscript {
    struct Call {
        int16_t rc;
        uint16_t put;
        uint16_t error;
        TextFields state;
    };
    std::vector<Call> calls;
    int16_t closed = 0;
    uint16_t closeError = 0;
    std::string file;
    bool failed = false;
    uint64_t writtenAtFirstFailure = 0;  // the stream's DOS total just after it
};

void ExpectSameRun(const WriteTranscript &fast, const WriteTranscript &slow,
                   const std::string &what) {
    ASSERT_EQ(fast.calls.size(), slow.calls.size()) << what;
    for (size_t k = 0; k < fast.calls.size(); ++k) {
        const auto &a = fast.calls[k], &b = slow.calls[k];
        ASSERT_EQ(a.rc, b.rc) << what << ", call " << k;
        ASSERT_EQ(a.put, b.put) << what << ", call " << k;
        ASSERT_EQ(a.error, b.error) << what << ", call " << k;
        ASSERT_TRUE(SameFields(a.state, b.state))
            << what << ", call " << k << ": column " << a.state.column << "/" << b.state.column
            << " pending " << a.state.pending << "/" << b.state.pending;
    }
    EXPECT_EQ(fast.closed, slow.closed) << what;
    EXPECT_EQ(fast.closeError, slow.closeError) << what;
    EXPECT_EQ(fast.file, slow.file) << what;
}

class TextWriteBatches : public TextBlocks {
  protected:
    // Writes `data` in calls of the sizes `cuts` gives in turn, through TXFILEWRITE or the
    // byte loop; `quota` bytes may reach the disk (-1: no limit), and the DOS call
    // `failAt` after the setting fails (0: none).
    WriteTranscript Run(const std::string &data, uint16_t flags, const std::vector<uint16_t> &cuts,
                        bool blocks, int64_t quota = -1, unsigned long failAt = 0) {
        WriteTranscript run;
        uint16_t h = CreateFile("OUT.TXT");
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, flags, 8), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        txfile_host_set_quota('C', quota);
        if (failAt) txfile_host_fail_dos_call(failAt);
        for (size_t at = 0, k = 0; at < data.size(); ++k) {
            const auto n =
                static_cast<uint16_t>(std::min<size_t>(cuts[k % cuts.size()], data.size() - at));
            const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
            TXFILEERRORCLEAR();
            uint16_t put = 0;
            int16_t rc =
                blocks ? TXFILEWRITE(h, p, n, &put) : txf::TextWriteBlockByBytes(fo, p, n, &put);
            run.calls.push_back({rc, put, rc ? uint16_t{0} : TXFILEERRORVAL(), *fo->text});
            if (!rc && !run.failed) {
                run.failed = true;
                run.writtenAtFirstFailure = fo->stream->writeTotal;
            }
            at += n;
        }
        txfile_host_fail_dos_call(0);
        TXFILEERRORCLEAR();
        run.closed = TXFILECLOSE(h);
        run.closeError = TXFILEERRORVAL();
        txfile_host_set_quota('C', -1);
        run.file = readHostFile("OUT.TXT");
        return run;
    }
};

// Inputs of a few hundred KiB, so that a call fills many blocks: prose with line ends,
// and runs of spaces that the writer withholds across the blocks.
std::vector<std::string> BatchInputs() {
    std::vector<std::string> in;
    in.push_back(MixedInput(21, 300000));
    std::string prose;
    std::mt19937 rng(5);
    while (prose.size() < 250000) {
        prose.append(1 + rng() % 60, static_cast<char>('a' + rng() % 26));
        prose.push_back(rng() % 3 ? ' ' : '\n');
        if (rng() % 50 == 0) prose.append(rng() % 9000, ' ');
    }
    in.push_back(prose);
    return in;
}

const uint16_t kBatchFlags[] = {
    TM_CR_BEFORE_LF,                                             // the DOS receive
    TM_DROP_CR,                                                  // the Unix receive
    TM_SPACES_TO_TABS | TM_TAB_STOPS | TM_DROP_TRAILING_SPACES,  // spaces held across blocks
    TM_CR_BEFORE_LF | TM_DROP_TRAILING_SPACES | TM_CTRLZ_AT_CLOSE,
};

const std::vector<std::vector<uint16_t>> kBatchCuts = {
    {61440}, {65535}, {8192, 1, 12289, 4095, 40000}, {8191, 30000, 16, 65535}};

TEST_F(TextWriteBatches, MatchTheByteLoopInCallsOfManySizes) {
    for (const std::string &data : BatchInputs())
        for (uint16_t flags : kBatchFlags)
            for (const auto &cuts : kBatchCuts)
                ASSERT_NO_FATAL_FAILURE(ExpectSameRun(Run(data, flags, cuts, true),
                                                      Run(data, flags, cuts, false),
                                                      "flags " + std::to_string(flags)));
}

// The disk fills at block edges and between them, in the first batch and in later ones:
// the call that meets it fails with 12 and the state the byte loop has there, later
// calls fail again, and the file holds what the byte loop's file holds.
TEST_F(TextWriteBatches, DiskFullAtManyPoints) {
    const std::string data = BatchInputs()[1];
    for (int64_t quota :
         {0, 1, 4095, 4096, 4097, 57344, 61439, 61440, 61441, 65536, 122880, 122881, 200000})
        for (uint16_t flags : kBatchFlags)
            for (const auto &cuts : kBatchCuts) {
                const std::string what =
                    "quota " + std::to_string(quota) + ", flags " + std::to_string(flags);
                WriteTranscript fast = Run(data, flags, cuts, true, quota);
                ASSERT_NO_FATAL_FAILURE(
                    ExpectSameRun(fast, Run(data, flags, cuts, false, quota), what));
                // Every setting writes more than 65536 bytes of this input.
                if (quota <= 65536) {
                    ASSERT_FALSE(fast.calls.back().rc) << what;
                    EXPECT_EQ(fast.calls.back().error, 12) << what;
                }
            }
}

// A DOS write that fails outright: the batch's write n holds the blocks from the one
// after what the file has; the byte loop's flush of that block is its own DOS call.
TEST_F(TextWriteBatches, FailedWriteStopsAtTheFlushOfItsFirstBlock) {
    const std::string data = BatchInputs()[0];
    for (unsigned long nth = 1; nth <= 8; ++nth)
        for (uint16_t flags : kBatchFlags)
            for (const auto &cuts : kBatchCuts) {
                WriteTranscript fast = Run(data, flags, cuts, true, -1, nth);
                // Past the batch's last write the fault never comes.
                const unsigned long block = fast.writtenAtFirstFailure / txf::StreamBufferSize;
                ASSERT_EQ(fast.writtenAtFirstFailure % txf::StreamBufferSize, 0u);
                WriteTranscript slow =
                    Run(data, flags, cuts, false, -1, fast.failed ? block + 1 : 0);
                ASSERT_NO_FATAL_FAILURE(ExpectSameRun(
                    fast, slow,
                    "write " + std::to_string(nth) + ", flags " + std::to_string(flags)));
            }
}

// ---- The 32-byte steps: stops at every offset of the steps and the buffers ----------

// A trace of each call: its result, its count and the state it left.
std::string StateText(const TextFields &t) {
    return " s" + std::to_string(t.state) + " c" + std::to_string(t.column) + " p" +
           std::to_string(t.pending) + " q" + std::to_string(t.inQuote) + " m" +
           std::to_string(t.minRun) + " r" + std::to_string(t.lastWasCR) + " b" +
           std::to_string(t.pushback) + "\n";
}

class TextSteps : public TextBlocks {
  protected:
    std::string ReadTrace(const std::string &data, uint16_t flags, uint16_t tab,
                          const std::vector<uint16_t> &cuts, bool blocks) {
        writeHostFile("IN.TXT", data);
        uint16_t h = OpenFile("IN.TXT");
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, flags, tab), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        std::string trace;
        std::vector<uint8_t> buf(65536);
        for (size_t k = 0;; ++k) {
            uint16_t want = cuts[k % cuts.size()], got = 0;
            int16_t rc = blocks ? TXFILEREAD(h, buf.data(), want, &got)
                                : txf::TextReadBlockByBytes(fo, buf.data(), want, &got);
            trace.append(reinterpret_cast<char *>(buf.data()), got);
            trace += "|" + std::to_string(rc) + " " + std::to_string(got) + StateText(*fo->text);
            if (rc != 1 || got == 0) break;
        }
        TXFILECLOSE(h);
        return trace;
    }

    std::string WriteTrace(const std::string &data, uint16_t flags, uint16_t tab,
                           const std::vector<uint16_t> &cuts, bool blocks) {
        uint16_t h = CreateFile("OUT.TXT");
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, flags, tab), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        std::string trace;
        for (size_t at = 0, k = 0; at < data.size(); ++k) {
            const auto n =
                static_cast<uint16_t>(std::min<size_t>(cuts[k % cuts.size()], data.size() - at));
            const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
            uint16_t put = 0;
            int16_t rc =
                blocks ? TXFILEWRITE(h, p, n, &put) : txf::TextWriteBlockByBytes(fo, p, n, &put);
            trace += std::to_string(rc) + " " + std::to_string(put) + StateText(*fo->text);
            at += n;
        }
        EXPECT_EQ(TXFILECLOSE(h), 1);
        return trace + readHostFile("OUT.TXT");
    }

    // Both forms of the block path against the byte loop.
    void ExpectAlike(const std::string &data, uint16_t flags, uint16_t tab,
                     const std::vector<uint16_t> &cuts, bool reading, const std::string &what) {
        const std::string want = reading ? ReadTrace(data, flags, tab, cuts, false)
                                         : WriteTrace(data, flags, tab, cuts, false);
        for (bool portable : {false, true}) {
            txf::Host().noAvx2 = portable;
            const std::string got = reading ? ReadTrace(data, flags, tab, cuts, true)
                                            : WriteTrace(data, flags, tab, cuts, true);
            txf::Host().noAvx2 = false;
            ASSERT_EQ(got, want) << what << (reading ? " reading" : " writing") << " portable "
                                 << portable;
        }
    }
};

// Lines of words as a transfer carries them: CR LF or LF line ends, tabs, quotes and
// periods now and then, a CR alone here and there; with `ctrlZ`, a Ctrl-Z near the end.
std::string Prose(unsigned seed, size_t size, bool crlf, bool ctrlZ) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        const unsigned words = rng() % 12;
        if (rng() % 8 == 0) s.push_back('\t');
        for (unsigned w = 0; w < words; ++w) {
            s.append(1 + rng() % 9, static_cast<char>('a' + rng() % 26));
            const unsigned r = rng() % 40;
            s.push_back(r == 0 ? '"' : r == 1 ? '\'' : r == 2 ? '.' : r == 3 ? '\r' : ' ');
        }
        if (crlf || rng() % 10 == 0) s.push_back('\r');
        s.push_back('\n');
        if (rng() % 30 == 0) s.append(100 + rng() % 200, 'z');  // a stretch without stops
    }
    s.resize(size);
    if (ctrlZ) s[size - 100] = 26;
    return s;
}

const uint16_t kStepReaderFlags[] = {
    TM_DROP_CR | TM_CTRLZ_ENDS_FILE,  // the DOS send
    TM_EOL_AS_CRLF,                   // nothing to convert: CR and LF pass on
    TM_LF_ENDS_LINE | TM_DROP_CR,
    TM_DROP_LF | TM_DROP_CR,
    TM_LF_ENDS_LINE,
    TM_TAB_STOPS | TM_DROP_CR,
    TM_DROP_LF | TM_CTRLZ_ENDS_FILE,
};
const uint16_t kStepWriterFlags[] = {
    TM_CR_BEFORE_LF,  // the DOS receive
    TM_DROP_CR,       // the Unix receive
    TM_DROP_LF,
    TM_CR_BEFORE_LF | TM_DROP_CR,
    TM_LF_ENDS_LINE,  // nothing to convert
    TM_CR_BEFORE_LF | TM_DROP_LF | TM_CTRLZ_AT_CLOSE,
};
// Calls around the steps' limits (64 bytes of input, 64 or 96 of room) and whole ones.
const std::vector<std::vector<uint16_t>> kStepCuts = {
    {61440}, {63, 64, 65, 95, 96, 97, 127, 128, 4097, 1, 200}};

// Prose behind prefixes of 0 to 40 bytes: the stops fall at every offset of the 32-byte
// steps and of the stream buffer's blocks.
TEST_F(TextSteps, StopsAtEveryOffset) {
    for (size_t prefix = 0; prefix <= 40; ++prefix)
        for (bool crlf : {true, false}) {
            const std::string data =
                std::string(prefix, 'p') + Prose(static_cast<unsigned>(prefix), 24000, crlf, true);
            const std::string what =
                "prefix " + std::to_string(prefix) + " crlf " + std::to_string(crlf) + " flags ";
            for (const auto &cuts : kStepCuts) {
                for (uint16_t flags : kStepReaderFlags)
                    ASSERT_NO_FATAL_FAILURE(
                        ExpectAlike(data, flags, 8, cuts, true, what + std::to_string(flags)));
                for (uint16_t flags : kStepWriterFlags)
                    ASSERT_NO_FATAL_FAILURE(
                        ExpectAlike(data, flags, 8, cuts, false, what + std::to_string(flags)));
            }
        }
}

// Dense stops: every 32-byte step holds many, of every kind, and runs of CRs and LFs.
TEST_F(TextSteps, DenseStops) {
    std::mt19937 rng(3);
    const char kBytes[] = {13, 10, 13, 10, '"', '\'', '.', 'a', 26, 9, char(0xFF)};
    std::string data;
    for (size_t k = 0; k < 30000; ++k) data.push_back(kBytes[rng() % sizeof kBytes]);
    for (const auto &cuts : kStepCuts) {
        for (uint16_t flags : kStepReaderFlags)
            ASSERT_NO_FATAL_FAILURE(ExpectAlike(data,
                                                static_cast<uint16_t>(flags & ~TM_CTRLZ_ENDS_FILE),
                                                8, cuts, true, "dense " + std::to_string(flags)));
        for (uint16_t flags : kStepWriterFlags)
            ASSERT_NO_FATAL_FAILURE(
                ExpectAlike(data, flags, 8, cuts, false, "dense " + std::to_string(flags)));
    }
}

// A line past 65535 columns: the column goes on counting modulo the tab width, in one
// step as in many (65536 is not a multiple of 7).
TEST_F(TextSteps, LinesLongerThanTheColumnCount) {
    std::string data(70000, 'w');
    data[66000] = '\t';
    data += "\r\nend\r\n" + std::string(140000, 'v') + "\t.";
    for (const auto &cuts : kStepCuts)
        for (uint16_t tab : {7, 8}) {
            for (uint16_t flags : kStepReaderFlags)
                ASSERT_NO_FATAL_FAILURE(
                    ExpectAlike(data, flags, tab, cuts, true, "long " + std::to_string(flags)));
            for (uint16_t flags : kStepWriterFlags)
                ASSERT_NO_FATAL_FAILURE(
                    ExpectAlike(data, flags, tab, cuts, false, "long " + std::to_string(flags)));
            ASSERT_NO_FATAL_FAILURE(ExpectAlike(data, TM_SPACES_TO_TABS | TM_TAB_STOPS, tab, cuts,
                                                false, "long, tabs"));
        }
}

// ---- Reads from the host layer's read-ahead: the same DOS calls, counts and position --

// A run of reads call by call: result, count, error, state, the file bytes the stream
// has consumed and the DOS calls the call made; then the position, and the bytes.
class TextReadViews : public TextBlocks {
  protected:
    std::string Run(const std::string &data, uint16_t flags, const std::vector<uint16_t> &cuts,
                    bool blocks, unsigned long failAt = 0, uint16_t failWith = 0) {
        writeHostFile("IN.TXT", data);
        uint16_t h = OpenFile("IN.TXT");
        EXPECT_NE(h, 0);
        EXPECT_EQ(TXFILESETTRANSLATION(h, flags, 8), 0);
        txf::FileObject *fo = txf::LookupFile(h);
        if (failAt) txfile_host_fail_dos_call_with(failAt, failWith);
        std::string trace, bytes;
        std::vector<uint8_t> buf(65536);
        unsigned failures = 0;
        for (size_t k = 0; failures < 2; ++k) {
            const uint16_t want = cuts[k % cuts.size()];
            uint16_t got = 0;
            TXFILEERRORCLEAR();
            const unsigned long calls = txfile_host_dos_calls();
            const int16_t rc = blocks ? TXFILEREAD(h, buf.data(), want, &got)
                                      : txf::TextReadBlockByBytes(fo, buf.data(), want, &got);
            bytes.append(reinterpret_cast<char *>(buf.data()), got);
            trace += std::to_string(rc) + " " + std::to_string(got) + " e" +
                     std::to_string(rc ? 0 : TXFILEERRORVAL()) + " f" +
                     std::to_string(TXFILEGETBYTESREAD(h, 0)) + " d" +
                     std::to_string(txfile_host_dos_calls() - calls) + StateText(*fo->text);
            if (rc != 1) ++failures;  // a second call after a failure, then stop
            if (rc == 1 && got == 0) break;
        }
        txfile_host_fail_dos_call(0);
        int32_t pos = 0;
        trace += "pos " + std::to_string(TXFILESETPOS(h, POS_CURRENT, &pos)) + " " +
                 std::to_string(pos) + "\n";
        TXFILECLOSE(h);
        return trace + bytes;
    }
};

const std::vector<std::vector<uint16_t>> kViewCuts = {
    {61440}, {65535}, {4096}, {8192, 1, 12289, 4095, 40000}, {63, 64, 65, 4097, 300, 1}};

TEST_F(TextReadViews, MatchTheByteLoopCallByCall) {
    std::vector<std::string> inputs = {Prose(11, 300000, true, true),
                                       Prose(12, 200000, false, false), MixedInput(13, 150000)};
    inputs.push_back(std::string(70000, 'a'));  // one stretch over many blocks
    const uint16_t kFlags[] = {TM_DROP_CR | TM_CTRLZ_ENDS_FILE, TM_LF_ENDS_LINE | TM_DROP_CR,
                               TM_CRLF_ENDS_LINE, TM_TAB_STOPS | TM_DROP_CR, TM_EOL_AS_CRLF};
    for (size_t i = 0; i < inputs.size(); ++i)
        for (uint16_t flags : kFlags)
            for (const auto &cuts : kViewCuts) {
                const std::string want = Run(inputs[i], flags, cuts, false);
                for (bool portable : {false, true}) {
                    txf::Host().noAvx2 = portable;
                    const std::string got = Run(inputs[i], flags, cuts, true);
                    txf::Host().noAvx2 = false;
                    ASSERT_EQ(got, want) << "input " << i << " flags " << flags << " portable "
                                         << portable << " first cut " << cuts[0];
                }
            }
}

// A DOS read that fails, early and late, with the general code and with access denied:
// the same call fails with the same code, count and state, and the next call goes on
// as the byte loop's does.
TEST_F(TextReadViews, FailedReadsStopWhereTheByteLoopStops) {
    const std::string data = Prose(14, 260000, true, false);
    for (unsigned long nth : {1ul, 2ul, 3ul, 7ul, 16ul, 17ul, 18ul, 40ul, 63ul})
        for (uint16_t code : {uint16_t{0}, uint16_t{5}})
            for (const auto &cuts : kViewCuts)
                ASSERT_EQ(Run(data, TM_DROP_CR | TM_CTRLZ_ENDS_FILE, cuts, true, nth, code),
                          Run(data, TM_DROP_CR | TM_CTRLZ_ENDS_FILE, cuts, false, nth, code))
                    << "failing call " << nth << " code " << code << " first cut " << cuts[0];
}

}  // namespace
