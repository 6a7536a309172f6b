// Fuzzes property-list parsing (XML, and binary behind its "bplist00" header) with any bytes, up
// to several MiB (run with -max_len=4194304, and the deep and large seeds of make_seeds.py: the
// nesting libplist cannot survive must come from the seeds, since libplist is not instrumented).
// Whatever parses, up to 256 KiB, must serialise in both formats or be refused with an error,
// and whatever we serialise must parse again: a list we write and cannot read back would lose
// settings. Larger lists are only parsed: libplist's writer grows its arrays by reallocation,
// which the address sanitizer makes quadratic.
#include "platform/foundation/Check.h"
#include "platform/foundation/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {
constexpr size_t kMaxRoundTrip = 256 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto value = pf::PropertyList::parse(bytes, "fuzz");
    if (!value || size > kMaxRoundTrip) return 0;
    for (pf::PlistFormat format : {pf::PlistFormat::xml, pf::PlistFormat::binary}) {
        auto written = pf::PropertyList::serialize(*value, format);
        if (!written) continue; // e.g. a date outside what a property list can hold
        auto reread = pf::PropertyList::parse(*written, "fuzz");
        PF_CHECK(reread.ok(), "a property list we wrote does not parse again");
    }
    return 0;
}
