// Fuzzes percent-decoding with any bytes. What decodes is valid UTF-8, and encoding it with any
// set then decoding gives it back unchanged.
#include "platform/foundation/Check.h"
#include "platform/foundation/Text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = pf::percentDecode(text);
    if (!decoded) return 0;
    PF_CHECK(pf::isValidUtf8(*decoded), "percentDecode let through text that is not UTF-8");
    for (pf::PercentSet set : {pf::PercentSet::query, pf::PercentSet::queryValue, pf::PercentSet::path}) {
        auto again = pf::percentDecode(pf::percentEncode(*decoded, set));
        PF_CHECK(again && *again == *decoded, "percent-encoding does not survive a round trip");
    }
    return 0;
}
