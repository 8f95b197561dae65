// The settings of one send or receive, and the conversion layers a transfer switches on
// for the local file. A new layer adds its raw option strings and settings to
// LayerOptions, registers its options in AddLayerOptions, reads them in
// ResolveLayerOptions and switches itself on in ApplyLayers (transfer_layers.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli_util.h"
#include "xlat_options.h"

namespace cli {

enum class Direction { Send, Receive };

struct LayerOptions {
    // As typed.
    std::string text;       // --text=dos|unix
    std::string textFlags;  // --text-flags=HEX
    std::string tab;        // --tab=N
    std::string compress;   // --compress=METHOD
    std::string host;       // --host=unix|dos|mac|records
    // Settings.
    uint16_t textMode = 0;  // TM_* flags; 0 leaves text mode off
    uint16_t tabWidth = 8;
    uint16_t compressMethod = 0;  // COMPRESS_*; 0 leaves compression off
    bool force = false;           // --force: text mode even on input that looks binary
    bool crNeedsLf = false;       // receive --host=mac: see GiveEachCrItsLf
    // Character sets: --from, --to, --xlat-flags, --national as typed, and the result.
    XlatOptionText xlatText;
    XlatOptions xlat;  // xlat.any() false leaves translation off
};

// A record stream (--compress=records) may be cut anywhere but inside a length word.
// Follows the records over the bytes given to Take and tells how many of them can go to
// one write: all of them, or one fewer when the last is the first byte of a length word.
class RecordCuts {
  public:
    size_t Take(const char *p, size_t n);

  private:
    size_t rest_ = 0;  // data and pad bytes of the current record still to come
    bool ended_ = false;
};

struct TransferOptions {
    Direction direction = Direction::Send;
    std::string file;    // the local file: a host path, a DOS name "L:...", or "-"
    std::string stream;  // -o OUT for send, -i IN for receive; "" or "-": stdout / stdin
    bool append = false;
    bool noClobber = false;
    bool sync = false;  // --sync: whole files reach the disk before they are renamed
    // Many files (batch.cpp): the files and folders named, -d DIR, -r, --map, -j.
    std::vector<std::string> sources;
    std::string outputDir;
    bool recursive = false;
    std::string mapFile;
    unsigned jobs = 0;                // 0: one per processor
    bool progress = false;            // --progress: always show the bar
    bool noProgress = false;          // --no-progress
    std::vector<std::string> drives;  // --drive L=DIR
    std::string hostName;             // receive --host-name: the local name is made from it
    bool keepPath = false;            // --keep-path: the host name's path part is kept too
    LayerOptions layers;
};

void AddLayerOptions(Options &options, LayerOptions *layers);
// --host=KIND (host_presets.cpp): adds the preset's text-mode flags to *mode and sets
// the framing it needs; EXIT_OK, or EXIT_USAGE after reporting.
int ResolveHostPreset(const char *command, Direction direction, LayerOptions *layers,
                      uint16_t *mode);
// Copies the stream `in` to `out` through the library's text reader with TM_CR_IS_LINE,
// so that each CR comes with an LF (a receive runs it as a pass of its own, into a pipe:
// see ReceiveOne). EXIT_OK, or EXIT_LIBRARY after reporting.
int GiveEachCrItsLf(int in, int out);
// Reads the raw strings into settings; EXIT_OK, or EXIT_USAGE after reporting.
int ResolveLayerOptions(const char *command, Direction direction, LayerOptions *layers);
// Whether send can add a CR before each lone LF of its stream (TM_CR_BEFORE_LF): only
// to plain 8-bit bytes, with no compression but raw (which compresses converted bytes).
bool CrBeforeLfApplies(const LayerOptions &layers);
// Switches the layers on for an open file, in the order the library stacks them; true,
// or false with the library's error code recorded.
bool ApplyLayers(uint16_t handle, const LayerOptions &layers);

}  // namespace cli
