// Fuzzes the .strings table reader (UTF-8 and UTF-16 with a byte-order mark, comments, escapes)
// with any bytes, then looks up a few keys of the sort localisation asks for.
#include "platform/foundation/StringsTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto table = pf::StringsTable::parse(bytes, "fuzz");
    if (!table) return 0;
    for (std::string_view key : {"a", "menu.exit", "", "CFBundleDisplayName"})
        if (const std::string* text = table->find(key)) (void)text->size();
    return 0;
}
