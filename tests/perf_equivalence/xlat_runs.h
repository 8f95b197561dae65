// Runs of the translation layer's block paths beside the byte chain they stand in for
// (XlatReadBytes and XlatWriteBytes: one value at a time through the same layers), on a
// real file of a temporary drive: a file read in calls of one size, or data written in
// given pieces, with each call's result and count, the report after it (and the shift
// state, where the fixture asks for it), the bytes and the stream's count noted, and the
// check that two runs agree. The Unicode tests and the ones of translation stacked over
// text mode share them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "streams/file_object.h"
#include "support/temp_drive.h"
#include "txfile.h"
#include "txfile_ext.h"
#include "txfile_host.h"

namespace xlat_runs {

struct NameBuf {
    char buf[TXFILE_NAME_MAX] = {};
    explicit NameBuf(const std::string &s) { s.copy(buf, sizeof buf - 1); }
};

// Writes data to the open file h in the pieces the cuts give, through the block path or
// the byte chain, and calls note(rc, put) after each call.
template <class Note>
void WritePieces(uint16_t h, const std::string &data, const std::vector<size_t> &cuts, bool blocks,
                 Note note) {
    txf::FileObject *fo = txf::LookupFile(h);
    size_t at = 0;
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const size_t end = k < cuts.size() ? cuts[k] : data.size();
        const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
        const auto n = static_cast<uint16_t>(end - at);
        uint16_t put = 0;
        const int16_t rc =
            blocks ? TXFILEWRITE(h, p, n, &put) : txf::XlatWriteBytes(fo, p, n, &put);
        note(rc, put);
        at = end;
    }
}

// What a file is opened with: the pair of sets, the options, and a text mode stacked
// under the translation where one is given.
struct Conversion {
    uint16_t from, to, options;
    std::optional<uint16_t> textMode = std::nullopt;
};

inline bool SameReport(const txfile_xlat_report &a, const txfile_xlat_report &b) {
    return a.fallbacks == b.fallbacks && a.malformed == b.malformed && a.taken == b.taken &&
           a.failed == b.failed && a.offset == b.offset && a.character == b.character &&
           std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0 && a.byteCount == b.byteCount &&
           a.holding == b.holding && a.holdOffset == b.holdOffset;
}

inline std::string Shown(const txfile_xlat_report &r) {
    return "fallbacks " + std::to_string(r.fallbacks) + " malformed " +
           std::to_string(r.malformed) + " taken " + std::to_string(r.taken) + " failed " +
           std::to_string(r.failed) + " at " + std::to_string(r.offset) + " U+" +
           std::to_string(r.character) + " bytes " + std::to_string(r.byteCount) + " holding " +
           std::to_string(r.holding) + " from " + std::to_string(r.holdOffset);
}

// What a run gives: the bytes, each call's result and count (and shift state) with the
// report after it, and the bytes the stream took in.
struct Outcome {
    std::string bytes;
    std::string calls;
    std::vector<txfile_xlat_report> reports;
    uint32_t streamBytes = 0;
};

// ahead: the block path may have converted a stretch ahead of the byte path (the host
// codes with shifts, without strict mode): the reports agree at the end only.
inline void ExpectSame(const Outcome &fast, const Outcome &chain, const std::string &what,
                       bool ahead = false) {
    ASSERT_EQ(fast.calls, chain.calls) << what;
    ASSERT_EQ(fast.bytes.size(), chain.bytes.size()) << what;
    ASSERT_TRUE(fast.bytes == chain.bytes) << what;
    ASSERT_EQ(fast.reports.size(), chain.reports.size()) << what;
    for (size_t k = ahead ? fast.reports.size() - 1 : 0; k < fast.reports.size(); ++k)
        ASSERT_TRUE(SameReport(fast.reports[k], chain.reports[k]))
            << what << " call " << k << ": " << Shown(fast.reports[k]) << " against "
            << Shown(chain.reports[k]);
    EXPECT_EQ(fast.streamBytes, chain.streamBytes) << what;
}

// Cuts every `call` bytes.
inline std::vector<size_t> Every(size_t size, size_t call) {
    std::vector<size_t> cuts;
    for (size_t at = call; at < size; at += call) cuts.push_back(at);
    return cuts;
}

class XlatRuns : public txftest::TempDrive {
  protected:
    // noteShift: each call's note carries the translation's shift state after it.
    explicit XlatRuns(bool noteShift) : noteShift_(noteShift) {}

    uint16_t Open(bool create, const Conversion &c) {
        NameBuf n(create ? "OUT.DAT" : "IN.DAT");
        uint16_t h = create ? TXFILECREATE(n.buf, 1) : TXFILEOPEN(n.buf, 0);
        EXPECT_NE(h, 0);
        if (c.textMode) {
            EXPECT_EQ(TXFILESETTRANSLATION(h, *c.textMode, 8), 0);
        }
        EXPECT_EQ(TXFILESETCHARSETFLAGS(h, c.from, c.to, XF_ENABLE, 0), 0);
        EXPECT_EQ(txfile_set_xlat_options(h, c.options), 0);
        return h;
    }

    void Note(uint16_t h, int16_t rc, uint16_t count, Outcome *out) const {
        txfile_xlat_report r{};
        txfile_get_xlat_report(h, &r);
        out->reports.push_back(r);
        out->calls += std::to_string(rc) + ":" + std::to_string(count);
        if (noteShift_) out->calls += ":" + std::to_string(txf::LookupFile(h)->xlat->shiftState);
        out->calls += " ";
    }

    // Reads the file through the block path or the byte chain, in calls of `call` bytes,
    // until the end or a failure.
    Outcome Read(const Conversion &c, const std::string &data, bool blocks, uint16_t call) {
        writeHostFile("IN.DAT", data);
        const uint16_t h = Open(false, c);
        txf::FileObject *fo = txf::LookupFile(h);
        Outcome out;
        std::vector<uint8_t> buf(call);
        for (int calls = 0; calls < 200000; ++calls) {
            uint16_t got = 0;
            const int16_t rc = blocks ? TXFILEREAD(h, buf.data(), call, &got)
                                      : txf::XlatReadBytes(fo, buf.data(), call, &got);
            Note(h, rc, got, &out);
            out.bytes.append(reinterpret_cast<char *>(buf.data()), got);
            if (rc != 1 || got == 0) break;
        }
        out.streamBytes = TXFILEGETBYTESREAD(h, 0);
        out.calls += "close " + std::to_string(TXFILECLOSE(h));
        return out;
    }

    // Writes data in the given pieces through the block path or the byte chain.
    Outcome Write(const Conversion &c, const std::string &data, bool blocks,
                  const std::vector<size_t> &cuts) {
        const uint16_t h = Open(true, c);
        Outcome out;
        WritePieces(h, data, cuts, blocks,
                    [&](int16_t rc, uint16_t put) { Note(h, rc, put, &out); });
        out.calls += "close " + std::to_string(TXFILECLOSE(h));
        out.bytes = readHostFile("OUT.DAT");
        return out;
    }

  private:
    bool noteShift_;
};

}  // namespace xlat_runs
