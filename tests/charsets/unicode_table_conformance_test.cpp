// The Unicode-table cache beside the other resources of the same type: the tables of the
// double-byte set 60 are resources too, but no character set's Unicode table.
#include <gtest/gtest.h>

#include "charsets/unicode_table.h"
#include "doublebyte/dbcs.h"

namespace txf {
namespace {

TEST(UnicodeTableResources, DoubleByteTablesAreNoUnicodeTables) {
    ResetUnicodeCache();
    // Loading the tables of set 60 makes them resources that FindResource knows.
    uint16_t code = 0;
    ASSERT_TRUE(MicroToHostEntry(0, &code));
    ASSERT_TRUE(HostToMicroEntry(0, &code));
    for (CharSetId id : {83, 84}) EXPECT_EQ(LoadUnicodeTable(id), nullptr) << id;
    CharSetId ids[kUnicodeCacheSlots];
    EXPECT_EQ(UnicodeCacheContents(ids), 0u);
    ReleaseMicroToHostTable();
    ReleaseHostToMicroTable();
}

}  // namespace
}  // namespace txf
