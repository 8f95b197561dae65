// The conversion layers a transfer can switch on for its local file.
#include <algorithm>
#include <string>

#include "transfer.h"
#include "txfile.h"

namespace cli {

namespace {

// Presets name the local file's kind of text; the stream is the other kind.
struct TextPreset {
    const char *name;
    uint16_t send;     // reading the local file
    uint16_t receive;  // writing the local file
};

constexpr TextPreset kTextPresets[] = {
    // DOS text (CR LF, maybe a final Ctrl-Z) locally, LF lines in the stream.
    {"dos", TM_DROP_CR | TM_CTRLZ_ENDS_FILE, TM_CR_BEFORE_LF},
    // LF lines locally, CR LF lines in the stream.
    {"unix", TM_CR_BEFORE_LF, TM_DROP_CR},
};

struct CompressName {
    const char *name;
    uint16_t method;
};

constexpr CompressName kCompressNames[] = {
    {"off", COMPRESS_OFF},   {"spaces", COMPRESS_SPACES}, {"repeats", COMPRESS_REPEATS},
    {"text", COMPRESS_TEXT}, {"raw", COMPRESS_RAW},       {"records", COMPRESS_RECORDS},
};

}  // namespace

void AddLayerOptions(Options &options, LayerOptions *layers) {
    options.value("text", &layers->text)
        .value("text-flags", &layers->textFlags)
        .value("tab", &layers->tab);
    options.value("compress", &layers->compress).value("host", &layers->host);
    options.flag("force", &layers->force);
    AddXlatOptions(options, &layers->xlatText);
}

int ResolveLayerOptions(const char *command, Direction direction, LayerOptions *layers) {
    uint16_t mode = 0;
    if (!layers->text.empty()) {
        const TextPreset *preset = nullptr;
        for (const TextPreset &p : kTextPresets)
            if (layers->text == p.name) preset = &p;
        if (!preset)
            return UsageError(command, "--text wants dos or unix, not '%s'", layers->text.c_str());
        mode = direction == Direction::Send ? preset->send : preset->receive;
    }
    long long v = 0;
    if (!layers->textFlags.empty()) {
        // Hexadecimal, with or without its 0x.
        std::string hex = layers->textFlags;
        if (hex.rfind("0x", 0) != 0 && hex.rfind("0X", 0) != 0) hex = "0x" + hex;
        if (!ParseNumber(hex, 0, 0xFFFF, &v))
            return UsageError(command,
                              "--text-flags wants a 16-bit number such as 0x4000, not '%s'",
                              layers->textFlags.c_str());
        mode = static_cast<uint16_t>(mode | v);
    }
    if (int s = ResolveHostPreset(command, direction, layers, &mode)) return s;
    if (!layers->tab.empty()) {
        if (!ParseNumber(layers->tab, 0, 0xFFFF, &v))
            return UsageError(command, "--tab wants a number of columns, not '%s'",
                              layers->tab.c_str());
        layers->tabWidth = static_cast<uint16_t>(v);
    }
    layers->textMode = mode;
    // --from is the set of the bytes taken in (the file when sending, the stream when
    // receiving), --to that of the bytes given out.
    if (!ResolveXlatOptions(layers->xlatText, &layers->xlat, command)) return EXIT_USAGE;
    // Between Unicode and a host double-byte code the library goes one way only: a file
    // is sent into the host code, and the host code is received into a file.
    const XlatOptions &x = layers->xlat;
    if (direction == Direction::Send && HostDoubleByte(x.source) && UnicodeSet(x.target))
        return UsageError(command, "a host double-byte code becomes Unicode only when received");
    if (direction == Direction::Receive && UnicodeSet(x.source) && HostDoubleByte(x.target))
        return UsageError(command, "Unicode becomes a host double-byte code only when sent");
    if (!layers->compress.empty()) {
        bool known = false;
        for (const CompressName &c : kCompressNames) {
            if (layers->compress == c.name ||
                (ParseNumber(layers->compress, 0, 0xFFFF, &v) && v == c.method)) {
                layers->compressMethod = c.method;
                known = true;
            }
        }
        if (!known)
            return UsageError(command,
                              "--compress wants spaces, repeats, text, raw, records or 1, 2, 4, "
                              "8, 32, not '%s'",
                              layers->compress.c_str());
    }
    // A CR before each lone LF is a writer's flag: on send the command adds it to the
    // stream as it goes out (transfer_one.cpp), which it can do only to plain 8-bit bytes.
    if (direction == Direction::Send && (layers->textMode & TM_CR_BEFORE_LF) &&
        !CrBeforeLfApplies(*layers))
        return UsageError(command,
                          "CRs added before LF on send (--text=unix, --text-flags 4000) go only "
                          "to an 8-bit stream without --compress other than raw");
    // A DOS host gets CR LF lines: a lone LF of the local file gains its CR (PC text has
    // its CRs already), wherever the stream is plain bytes.
    if (direction == Direction::Send && layers->host == "dos" && CrBeforeLfApplies(*layers))
        layers->textMode |= TM_CR_BEFORE_LF;
    if (layers->xlatText.detect && direction == Direction::Send)
        return UsageError(command, "--detect is for receive: it finds the code of the stream");
    if (layers->xlatText.detect && layers->compressMethod != 0)
        return UsageError(command, "--detect cannot look through --compress or records");
    return EXIT_OK;
}

bool CrBeforeLfApplies(const LayerOptions &layers) {
    constexpr uint16_t kUtf16Le = 47;
    return (layers.compressMethod == 0 || layers.compressMethod == COMPRESS_RAW) &&
           layers.xlat.target != kUtf16Le;
}

bool ApplyLayers(uint16_t handle, const LayerOptions &layers) {
    if (layers.textMode != 0 && TXFILESETTRANSLATION(handle, layers.textMode, layers.tabWidth) != 0)
        return false;
    if (layers.xlat.any() && TXFILESETCHARSETFLAGS(handle, layers.xlat.source, layers.xlat.target,
                                                   layers.xlat.flags, layers.xlat.variant) != 0)
        return false;
    if (layers.xlat.any() && !ApplyXlatExtOptions(handle, layers.xlat)) return false;
    if (layers.compressMethod != 0 && TXFILESETCOMPRESSION(handle, layers.compressMethod) != 0)
        return false;
    return true;
}

size_t RecordCuts::Take(const char *p, size_t n) {
    size_t i = 0;
    while (i < n && !ended_) {
        if (rest_ > 0) {
            size_t k = std::min(rest_, n - i);
            i += k;
            rest_ -= k;
            continue;
        }
        if (n - i < 2) return i;  // the first byte of a length word waits for its second
        unsigned word = static_cast<uint8_t>(p[i]) | static_cast<uint8_t>(p[i + 1]) << 8;
        i += 2;
        if (word == 0xFFFF) ended_ = true;
        // A bad length word stops the library's writer; nothing after it matters.
        else if (word < 0x8000)
            rest_ = word + (word & 1);
    }
    return n;
}

}  // namespace cli
