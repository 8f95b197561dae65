// Micro-benchmarks of each layer through TXFILEREAD and TXFILEWRITE on a real file in a
// temporary folder: the plain stream, text mode, single-byte translation, the double-byte
// codes and compression methods 2, 4 and 8, with the byte loops beside the block paths
// where both exist. Bytes per second count the bytes the caller hands over or gets; for
// compression, the plain bytes (read to encode, written after decoding).
//   build/release/bench/bench_layers [--benchmark_filter=Text]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "charsets/xlat_state.h"
#include "compression/adaptive_code.h"
#include "compression/file_chain.h"
#include "frame/host_config.h"
#include "streams/file_object.h"
#include "streams/text_mode.h"
#include "txfile.h"
#include "txfile_host.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFileBytes = 8 << 20;
constexpr uint16_t kCall = 15 * 4096;

// The drive C: on a fresh temporary folder for the whole run.
const fs::path &Folder() {
    static const fs::path dir = [] {
        char tmpl[] = "/tmp/txfile-bench-XXXXXX";
        fs::path d = mkdtemp(tmpl);
        txfile_host_mount('C', d.c_str());
        txfile_host_set_current_drive('C');
        return d;
    }();
    return dir;
}

void Put(const std::string &name, const std::string &bytes) {
    std::ofstream(Folder() / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A decoding row times what it says only if it gives back the input it was made from.
void ExpectFile(benchmark::State &state, const std::string &name, const std::string &bytes) {
    std::ifstream in(Folder() / name, std::ios::binary);
    const std::string got{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (got != bytes) state.SkipWithError("the decoded file is not the input it was made from");
}

// Prose-like lines of ASCII words; `eol` ends each line.
std::string Lines(const char *eol, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < kFileBytes) {
        for (unsigned w = rng() % 12; w; --w) {
            for (unsigned k = 1 + rng() % 9; k; --k)
                s.push_back(static_cast<char>('a' + rng() % 26));
            s.push_back(' ');
        }
        s += eol;
    }
    s.resize(kFileBytes);
    return s;
}

// CP1252 text with accented letters.
std::string Latin1Text() {
    std::string s = Lines("\r\n", 2);
    std::mt19937 rng(3);
    const char accents[] = "\xE9\xE8\xE0\xFC\xF6\xE7\xC9";
    for (size_t i = 0; i < s.size(); i += 1 + rng() % 40)
        if (s[i] != '\r' && s[i] != '\n') s[i] = accents[rng() % 7];
    return s;
}

// Japanese text in Shift-JIS: kana and level-1 kanji runs, ASCII words, CR LF lines.
std::string ShiftJisText() {
    std::mt19937 rng(4);
    std::string s;
    while (s.size() < kFileBytes) {
        unsigned kind = rng() % 3;
        for (unsigned k = 1 + rng() % 8; k; --k) {
            if (kind == 0) {  // hiragana 82 9F..82 F1
                s.push_back('\x82');
                s.push_back(static_cast<char>(0x9F + rng() % 0x53));
            } else if (kind == 1) {  // kanji 88 9F..98 72 region: leads 89..97
                s.push_back(static_cast<char>(0x89 + rng() % 15));
                unsigned t = 0x40 + rng() % 0xBC;
                if (t == 0x7F) t = 0x80;
                s.push_back(static_cast<char>(t));
            } else {
                s.push_back(static_cast<char>('a' + rng() % 26));
            }
        }
        if (rng() % 8 == 0) s += "\r\n";
    }
    s.resize(kFileBytes - 1);  // never ends on a lead byte's first half
    return s;
}

struct Layers {
    uint16_t text = 0;
    uint16_t source = 0, target = 0;
    uint16_t compress = 0;
};

void Apply(uint16_t h, const Layers &l) {
    if (l.text) TXFILESETTRANSLATION(h, l.text, 8);
    if (l.source) TXFILESETCHARSETFLAGS(h, l.source, l.target, XF_ENABLE, 0);
    if (l.compress) TXFILESETCOMPRESSION(h, l.compress);
}

// The byte loops of method 8 that its block loops stand in for.
uint16_t AdaptiveReadBytes(txf::FileObject *fo, uint8_t *buf, uint16_t count) {
    txf::FileChain io{fo};
    uint16_t got = 0;
    for (int16_t v; got < count && (v = txf::AdaptiveEncodeNext(*fo->compress, io)) >= 0;)
        buf[got++] = static_cast<uint8_t>(v);
    return got;
}
void AdaptiveWriteBytes(txf::FileObject *fo, const uint8_t *p, uint16_t count) {
    txf::FileChain io{fo};
    for (uint16_t i = 0; i < count && txf::AdaptiveDecodePut(*fo->compress, io, p[i]) >= 0; ++i) {
    }
}

// Reads the whole file through the layers; `bytes` reads with the byte loop of the top
// layer in place of its block path where one exists.
size_t ReadAll(const char *name, const Layers &l, bool bytes = false) {
    char n[TXFILE_NAME_MAX] = {};
    std::string(name).copy(n, sizeof n - 1);
    uint16_t h = TXFILEOPEN(n, 0);
    Apply(h, l);
    std::vector<uint8_t> buf(kCall);
    size_t total = 0;
    txf::FileObject *fo = txf::LookupFile(h);
    for (;;) {
        uint16_t got = 0;
        if (bytes && l.compress == COMPRESS_RAW)
            got = AdaptiveReadBytes(fo, buf.data(), kCall);
        else if (bytes && l.text && !l.source)
            txf::TextReadBlockByBytes(fo, buf.data(), kCall, &got);
        else if (bytes && l.source)
            txf::XlatReadBytes(fo, buf.data(), kCall, &got);
        else
            TXFILEREAD(h, buf.data(), kCall, &got);
        if (got == 0) break;
        total += got;
    }
    TXFILECLOSE(h);
    return total;
}

void WriteAll(const char *name, const std::string &data, const Layers &l, bool bytes = false,
              size_t call = kCall) {
    char n[TXFILE_NAME_MAX] = {};
    std::string(name).copy(n, sizeof n - 1);
    uint16_t h = TXFILECREATE(n, 1);
    Apply(h, l);
    txf::FileObject *fo = txf::LookupFile(h);
    for (size_t at = 0; at < data.size(); at += call) {
        auto len = static_cast<uint16_t>(std::min<size_t>(call, data.size() - at));
        const auto *p = reinterpret_cast<const uint8_t *>(data.data() + at);
        uint16_t put = 0;
        if (bytes && l.compress == COMPRESS_RAW)
            AdaptiveWriteBytes(fo, p, len);
        else if (bytes && l.source)
            txf::XlatWriteBytes(fo, p, len, &put);
        else if (bytes && l.text)
            txf::TextWriteBlockByBytes(fo, p, len, &put);
        else
            TXFILEWRITE(h, p, len, &put);
    }
    TXFILECLOSE(h);
}

void ReadBench(benchmark::State &state, const std::string &data, Layers l, bool bytes) {
    Put("IN.DAT", data);
    for (auto _ : state) benchmark::DoNotOptimize(ReadAll("IN.DAT", l, bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void WriteBench(benchmark::State &state, const std::string &data, Layers l, bool bytes) {
    for (auto _ : state) WriteAll("OUT.DAT", data, l, bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// ---- the plain stream ----
void BM_StreamRead(benchmark::State &s) { ReadBench(s, Lines("\n"), {}, false); }
void BM_StreamWrite(benchmark::State &s) { WriteBench(s, Lines("\n"), {}, false); }
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamWrite)->Unit(benchmark::kMillisecond);

// ---- text mode: CR LF to LF on reading, LF to CR LF on writing ----
void BM_TextReadCrLf(benchmark::State &s) {
    ReadBench(s, Lines("\r\n"), {TM_DROP_CR | TM_CTRLZ_ENDS_FILE}, s.range(0));
}
void BM_TextWriteLf(benchmark::State &s) {
    WriteBench(s, Lines("\n"), {TM_CR_BEFORE_LF}, s.range(0));
}
void BM_TextReadTabs(benchmark::State &s) {
    ReadBench(s, Lines("\t\r\n"), {TM_CRLF_ENDS_LINE | TM_TAB_STOPS}, s.range(0));
}
// Argument 0: the block path; 1: the byte loop it stands in for.
BENCHMARK(BM_TextReadCrLf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextWriteLf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextReadTabs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- single-byte translation, 1252 to 437 ----
void BM_XlatRead(benchmark::State &s) { ReadBench(s, Latin1Text(), {0, 26, 31, 0}, false); }
void BM_XlatWrite(benchmark::State &s) { WriteBench(s, Latin1Text(), {0, 26, 31, 0}, s.range(0)); }
BENCHMARK(BM_XlatRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlatWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- double-byte: Shift-JIS to the host's code on reading, back on writing ----
const std::string &HostForm(uint16_t code) {
    static std::map<uint16_t, std::string> forms;  // one for each host code
    std::string &f = forms[code];
    if (f.empty()) {
        Put("SJIS.DAT", ShiftJisText());
        Layers l{0, 51, code, 0};
        char n[TXFILE_NAME_MAX] = "SJIS.DAT";
        uint16_t h = TXFILEOPEN(n, 0);
        Apply(h, l);
        std::vector<uint8_t> buf(kCall);
        for (uint16_t got = 0; TXFILEREAD(h, buf.data(), kCall, &got) && got;)
            f.append(reinterpret_cast<char *>(buf.data()), got);
        TXFILECLOSE(h);
    }
    return f;
}
// The second argument: 0 the block path, 1 the byte loop, 2 the block path without AVX2.
void BM_DbcsEncode(benchmark::State &s) {
    txf::Host().noAvx2 = s.range(1) == 2;
    ReadBench(s, ShiftJisText(), {0, 51, static_cast<uint16_t>(s.range(0)), 0}, s.range(1) == 1);
    txf::Host().noAvx2 = false;
}
// What decoding the host form of ShiftJisText() gives back: the text itself, but for the
// 1978 orderings (54, 56 and the ESC K code 73), which send the simplified forms of the
// 1983 set at the codes of the traditional ones (尭 槙 遥 at 8BC4h 968Ah 9779h), so that
// those come back as the traditional forms the 1983 set keeps in row 84 (EA9Fh EAA0h
// EAA1h).
std::string DecodedText(uint16_t code) {
    std::string s = ShiftJisText();
    if (code != 54 && code != 56 && code != 73) return s;
    static const char *const kMoved[][2] = {
        {"\x8B\xC4", "\xEA\x9F"}, {"\x96\x8A", "\xEA\xA0"}, {"\x97\x79", "\xEA\xA1"}};
    for (size_t i = 0; i + 1 < s.size();) {
        bool moved = false;
        for (const auto &m : kMoved)
            if (s.compare(i, 2, m[0]) == 0) {
                s.replace(i, 2, m[1]);
                moved = true;
            }
        // A pair steps two bytes, a single byte one (the text has no stray lead bytes).
        const auto b = static_cast<unsigned char>(s[i]);
        i += moved || (b >= 0x81 && b <= 0x9F) || b >= 0xE0 ? 2 : 1;
    }
    return s;
}

void BM_DbcsDecode(benchmark::State &s) {
    auto code = static_cast<uint16_t>(s.range(0));
    WriteBench(s, HostForm(code), {0, code, 51, 0}, s.range(1));
    ExpectFile(s, "OUT.DAT", DecodedText(code));
}
// Argument: 53 ISO-2022-JP, 57 EUC-JP, and the host codes of the 1978 ordering (54, the
// ESC K code 73, the eight-bit 56); the second of the decoder: the byte loop.
BENCHMARK(BM_DbcsEncode)
    ->Args({53, 0})
    ->Args({53, 1})
    ->Args({53, 2})
    ->Args({57, 0})
    ->Args({57, 1})
    ->Args({57, 2})
    ->Args({54, 0})
    ->Args({54, 2})
    ->Args({56, 0})
    ->Args({56, 2})
    ->Args({73, 0})
    ->Args({73, 2})
    ->Unit(benchmark::kMillisecond);
// Receiving in small calls, as a terminal hands over what it got: the block path's cost of
// starting a call. Arguments: the host code (60 looks up every pair), the call's size.
void BM_DbcsDecodeCalls(benchmark::State &s) {
    const auto code = static_cast<uint16_t>(s.range(0));
    const std::string &host = HostForm(code);
    for (auto _ : s)
        WriteAll("OUT.DAT", host, {0, code, 51, 0}, false, static_cast<size_t>(s.range(1)));
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * host.size()));
}
BENCHMARK(BM_DbcsDecodeCalls)
    ->Args({53, 64})
    ->Args({53, 4096})
    ->Args({60, 64})
    ->Args({60, 512})
    ->Args({60, 4096})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DbcsDecode)
    ->Args({53, 0})
    ->Args({53, 1})
    ->Args({57, 0})
    ->Args({57, 1})
    ->Args({54, 0})
    ->Args({55, 0})
    ->Args({56, 0})
    ->Args({73, 0})
    ->Unit(benchmark::kMillisecond);

// ---- compression: reading encodes, writing decodes ----
const std::string &Compressed(uint16_t method) {
    static std::map<uint16_t, std::string> forms;  // one for each method
    std::string &f = forms[method];
    if (f.empty()) {
        Put("PLAIN.DAT", Lines("\r\n"));
        char n[TXFILE_NAME_MAX] = "PLAIN.DAT";
        uint16_t h = TXFILEOPEN(n, 0);
        TXFILESETCOMPRESSION(h, method);
        std::vector<uint8_t> buf(kCall);
        for (uint16_t got = 0; TXFILEREAD(h, buf.data(), kCall, &got) && got;)
            f.append(reinterpret_cast<char *>(buf.data()), got);
        TXFILECLOSE(h);
    }
    return f;
}
void BM_CompressEncode(benchmark::State &s) {
    ReadBench(s, Lines("\r\n"), {0, 0, 0, static_cast<uint16_t>(s.range(0))}, s.range(1));
}
void BM_CompressDecode(benchmark::State &s) {
    auto m = static_cast<uint16_t>(s.range(0));
    const std::string &c = Compressed(m);
    txf::Host().noAvx2 = s.range(1) == 2;
    for (auto _ : s) WriteAll("OUT.DAT", c, {0, 0, 0, m}, s.range(1) == 1);
    txf::Host().noAvx2 = false;
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations() * kFileBytes));  // expanded bytes
    s.counters["ratio"] = static_cast<double>(c.size()) / kFileBytes;
    ExpectFile(s, "OUT.DAT", Lines("\r\n"));
}
// Arguments: the method; for method 8 also 1, its byte loop, and in decoding 2, the
// block loop's portable form (without its x86-64 loop).
BENCHMARK(BM_CompressEncode)
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressDecode)
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({8, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    Folder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
