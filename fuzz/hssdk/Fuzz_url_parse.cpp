// Fuzzes the URL parser and the splitter over it with any bytes (cut at the first NUL, as a C
// text would be).
#include "HSUtils.h"
#include "LogCore.h"
#include "UrlParse.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hs::engine::hs_set_log_handler(nullptr); // parseUrl logs every call
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hs::engine;
    const std::string text(reinterpret_cast<const char*>(data), size);
    url_field_t* record = url_parse(text.c_str());
    if (record) {
        for (int i = 0; i < record->query_num; ++i) {
            (void)record->query[i].name;
            (void)record->query[i].value;
        }
    }
    url_free(record);
    std::string schema, host;
    int port = 0;
    (void)HSUtils::parseUrl(text, schema, host, port);
    return 0;
}
