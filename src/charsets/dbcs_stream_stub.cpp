// Placeholder for the double-byte stream until it lands: no pair of sets gets shift
// sequences or a direction bit, so a file between double-byte sets is translated by its
// single-byte table alone. The double-byte code deletes this file when it defines these.
#include "charsets/xlat_state.h"

namespace txf {

void SetupShiftSequences(XlatState *) {}
// Never reached while SetupShiftSequences adds no direction bit.
int16_t XlatReadDoubleByte(FileObject *, XlatState *, int16_t c) { return c; }
int16_t HostDecodeByte(XlatState *, uint8_t *) { return 1; }
uint16_t DetectJapaneseCode(const uint8_t *, uint16_t) { return 0; }

}  // namespace txf
