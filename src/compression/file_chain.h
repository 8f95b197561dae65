// The chain a coder of a real file works on. Get and Put are the file's reader and
// writer chains below compression (ByteSource, ByteSink); RawGet and RawPut the stream
// itself, which method 8 and the bit layer of method 4 use. Tests and fuzzers give the
// coders in-memory chains of the same shape.
#pragma once

#include "streams/file_object.h"

namespace txf {

// The reader and writer chains are the stream itself: no text mode, no translation.
inline bool PlainFileChain(const FileObject *fo) {
    return fo->stream && !(fo->flags & (FO_TEXT | FO_XLAT));
}

// The chains of such a file, without a look at its flags for each byte.
struct StreamChain {
    StreamBuffer *s;
    int16_t Get() { return StreamGetByte(s); }
    int16_t Put(int16_t value) { return StreamPutByte(s, value); }
};

struct FileChain {
    FileObject *fo;
    int16_t Get() { return ByteSourceGet(fo); }
    int16_t Put(int16_t value) { return ByteSinkPut(fo, value); }
    int16_t RawGet() { return StreamGetByte(fo->stream); }
    int16_t RawPut(int16_t value) { return StreamPutByte(fo->stream, value); }
};

}  // namespace txf
