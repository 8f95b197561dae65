// Translation stacked over text mode, a block at a time: the conversion's block steps
// composed with the text layer's block reader and writer.
#pragma once

#include <cstdint>

#include "charsets/xlat_state.h"
#include "streams/file_object.h"

namespace txf {

bool UnicodeWriteOverTextApplies(const FileObject *fo, const XlatState *st);
int16_t UnicodeWriteOverText(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                             uint16_t *outCount);
// Only where the text reader makes no line end of its own and strict mode is off.
bool UnicodeReadOverTextApplies(const FileObject *fo, const XlatState *st);
int16_t UnicodeReadOverText(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                            uint16_t *outCount);
// A host double-byte code received into Shift-JIS over the text writer.
bool DbcsWriteOverTextApplies(const FileObject *fo, const XlatState *st);
int16_t DbcsWriteOverText(FileObject *fo, XlatState *st, const uint8_t *buf, uint16_t count,
                          uint16_t *outCount);

// Shift-JIS read into a host double-byte code over the text reader
// (dbcs_send_over_text.cpp), where the reader drops or passes line ends and a Ctrl-Z may
// end the file.
bool DbcsReadOverTextApplies(const FileObject *fo, const XlatState *st);
int16_t DbcsReadOverText(FileObject *fo, XlatState *st, uint8_t *buf, uint16_t count,
                         uint16_t *outCount);

}  // namespace txf
