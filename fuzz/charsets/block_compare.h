// One run of the translation layer's block path or its byte chain on a file of the fuzz
// drive, for the targets that compare the two: the same file read through TXFILEREAD or
// through XlatReadBytes (one value at a time), or the same bytes written through
// TXFILEWRITE or through XlatWriteBytes, in calls of one size. The outcome notes the
// bytes, each call's result and count (with the shift state after it, where asked) and
// the report after each call, so that a target compares whichever of them must agree.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "fuzz_drive.h"
#include "streams/file_object.h"
#include "streams/text_mode.h"
#include "txfile.h"
#include "txfile_ext.h"

namespace txffuzz {

struct BlockRun {
    uint16_t from, to;
    bool read;  // read the file (a send) or write it (a receive)
    uint16_t options;
    uint16_t call;                                    // bytes a call
    std::optional<uint16_t> textMode = std::nullopt;  // a text mode stacked under the translation
    bool noteShift = false;                           // note the shift state after each call
    // Note the state of both layers after each call: the text reader's state, column and
    // read-ahead, the shift state and the queues.
    bool noteState = false;
};

// The bytes given (read) or stored (written), each call's result and count, the report
// after each call, and the last of them alone.
struct BlockOutcome {
    std::string bytes, calls, reports, last;
};

inline void NoteCall(const BlockRun &run, uint16_t h, int16_t rc, uint16_t count,
                     BlockOutcome *out) {
    txfile_xlat_report r{};
    FUZZ_CHECK(txfile_get_xlat_report(h, &r) == 1);
    out->calls += std::to_string(rc) + " " + std::to_string(count);
    if (run.noteShift) out->calls += " " + std::to_string(txf::LookupFile(h)->xlat->shiftState);
    if (run.noteState) {
        const txf::FileObject *fo = txf::LookupFile(h);
        if (const txf::TextState *ts = fo->text)
            out->calls += " text " + std::to_string(ts->state) + " " + std::to_string(ts->pending) +
                          " " + std::to_string(ts->column) + " " + std::to_string(ts->pushback);
        const txf::XlatState *st = fo->xlat;
        out->calls += " shift " + std::to_string(st->shiftState) + " out";
        for (uint16_t i = 0; i < st->outQueue.count; ++i)
            out->calls += " " + std::to_string(st->outQueue.values[i]);
        out->calls += " in";
        for (uint16_t i = 0; i < st->inQueue.count; ++i)
            out->calls += " " + std::to_string(st->inQueue.values[i]);
    }
    out->calls += "|";
    out->last =
        std::to_string(r.fallbacks) + " " + std::to_string(r.malformed) + " " +
        std::to_string(r.taken) + " " + std::to_string(r.failed) + " " + std::to_string(r.offset) +
        " " + std::to_string(r.character) + " " + std::to_string(r.byteCount) + " " +
        std::to_string(r.holding) + " " + std::to_string(r.holdOffset) + " " +
        std::string(reinterpret_cast<const char *>(r.bytes), r.byteCount ? sizeof r.bytes : 0);
    out->reports += out->last + "|";
}

// Runs the data through the block path (blocks) or the byte chain, until the end or the
// first call that fails, then closes the file.
inline BlockOutcome RunBlocks(const BlockRun &run, const std::string &data, bool blocks) {
    char name[TXFILE_NAME_MAX] = "C:\\BLOCKS.IN";
    if (run.read) WriteDriveFile("BLOCKS.IN", data);
    const uint16_t h = run.read ? TXFILEOPEN(name, 0) : TXFILECREATE(name, 1);
    FUZZ_CHECK(h != 0);
    if (run.textMode) FUZZ_CHECK(TXFILESETTRANSLATION(h, *run.textMode, 8) == 0);
    FUZZ_CHECK(TXFILESETCHARSETFLAGS(h, run.from, run.to, XF_ENABLE, 0) == 0);
    FUZZ_CHECK(txfile_set_xlat_options(h, run.options) == 0);
    txf::FileObject *fo = txf::LookupFile(h);
    BlockOutcome out;
    const uint16_t call = run.call;
    std::vector<uint8_t> buf(call);
    if (run.read) {
        for (;;) {
            uint16_t got = 0;
            const int16_t rc = blocks ? TXFILEREAD(h, buf.data(), call, &got)
                                      : txf::XlatReadBytes(fo, buf.data(), call, &got);
            FUZZ_CHECK(got <= call);
            out.bytes.append(reinterpret_cast<const char *>(buf.data()), got);
            NoteCall(run, h, rc, got, &out);
            if (rc != 1 || got == 0) break;
        }
        out.calls += std::to_string(TXFILEGETBYTESREAD(h, 0));
    } else {
        for (size_t at = 0; at < data.size(); at += call) {
            const auto n = static_cast<uint16_t>(data.size() - at < call ? data.size() - at : call);
            std::memcpy(buf.data(), data.data() + at, n);
            uint16_t put = 0;
            const int16_t rc = blocks ? TXFILEWRITE(h, buf.data(), n, &put)
                                      : txf::XlatWriteBytes(fo, buf.data(), n, &put);
            NoteCall(run, h, rc, put, &out);
            if (rc != 1) break;
        }
    }
    out.calls += " close " + std::to_string(TXFILECLOSE(h));
    if (!run.read) out.bytes = ReadDriveFile("BLOCKS.IN");
    return out;
}

}  // namespace txffuzz
