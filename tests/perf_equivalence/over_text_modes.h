// The text modes under which translation stacked over text mode is compared with the byte
// chain, shared by its tests and its fuzz target (no test framework here).
#pragma once

#include <cstdint>

#include "txfile.h"

namespace over_text {

// The reader's modes of a send (DOS and Unix text), tabs expanded, CR taken as a line
// end, and modes whose reader makes line ends of its own (left to the chain).
inline constexpr uint16_t kReadModes[] = {
    TM_DROP_CR | TM_CTRLZ_ENDS_FILE, TM_CTRLZ_ENDS_FILE, TM_TAB_STOPS | TM_DROP_LF,
    TM_CR_IS_LINE | TM_CTRLZ_ENDS_FILE, TM_CRLF_ENDS_LINE | TM_LF_ENDS_LINE};
// The writer's modes of a receive, and ones where the text writer holds bytes back.
inline constexpr uint16_t kWriteModes[] = {
    TM_CR_BEFORE_LF, TM_DROP_CR, TM_EOL_AS_CRLF | TM_CTRLZ_AT_CLOSE,
    TM_DROP_CR | TM_SPACES_TO_TABS | TM_TAB_STOPS | TM_DROP_TRAILING_SPACES,
    TM_DROP_LF | TM_EOL_AS_CR};

}  // namespace over_text
