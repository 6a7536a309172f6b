// Fuzzes JSON parsing with any bytes. A document that parses must write back (compact and
// pretty) and parse again to an equal value: JSON holds nothing that Value cannot.
#include "platform/foundation/Check.h"
#include "platform/foundation/Json.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = pf::Json::parse(text, "fuzz");
    if (!value) return 0;
    for (pf::JsonStyle style : {pf::JsonStyle::compact, pf::JsonStyle::pretty}) {
        auto written = pf::Json::serialize(*value, style);
        PF_CHECK(written.ok(), "a parsed JSON value does not serialise");
        auto reread = pf::Json::parse(*written, "fuzz");
        PF_CHECK(reread.ok() && *reread == *value, "JSON does not survive a round trip");
    }
    return 0;
}
