// Fuzzes the RFC 3339 date reader with any bytes. A date it accepts is a finite number of
// seconds within the years 0000-9999 and the offsets it allows.
#include "platform/foundation/Check.h"
#include "platform/foundation/DateFormat.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto date = pf::parseRfc3339(text);
    if (!date) return 0;
    // 0000-01-01T00:00:00+23:59 to 9999-12-31T23:59:60-23:59, with a fraction below a second.
    constexpr double kEarliest = -62167219200.0 - 86400, kLatest = 253402300800.0 + 86400;
    PF_CHECK(std::isfinite(date->secondsSince1970) && date->secondsSince1970 >= kEarliest &&
                 date->secondsSince1970 <= kLatest,
             "an accepted RFC 3339 date is out of range");
    return 0;
}
