// printf into newly allocated memory.
#include "StrPrintf.h"

#include "Portability.h"

#include <cstdio>
#include <cstring>

namespace hs::engine {

namespace {

// All the functions here lead to one loop that formats into a heap buffer and enlarges it until
// the text and its terminator fit. The variadic forms wrap their va_list twins, and the appending
// ones format the addition separately before they touch the caller's text, so a failed format
// leaves that text intact.
constexpr size_t kFirstBufferSize = 200;

} // namespace

char* hs_strdup_vprintf_traced(const char* format, va_list arguments, std::vector<size_t>* passes) {
    size_t size = kFirstBufferSize;
    auto* buffer = static_cast<char*>(hs_malloc(size));
    if (!buffer) return nullptr;
    for (;;) {
        if (passes) passes->push_back(size);
        va_list copy;
        // vsnprintf uses up the list it is given, so each pass needs a fresh copy of the
        // arguments.
        va_copy(copy, arguments);
        int length = std::vsnprintf(buffer, size, format, copy);
        va_end(copy);
        // A length equal to size means the terminator did not fit: 199 characters fit the first
        // buffer, 200 need a second pass with 201 bytes.
        if (length >= 0 && static_cast<size_t>(length) < size) return buffer;
        // Grow to the reported length, or double when the formatter gives no length.
        size = length >= 0 ? static_cast<size_t>(length) + 1 : size * 2;
        auto* grown = static_cast<char*>(hs_realloc(buffer, size));
        if (!grown) {
            hs_free(buffer);
            return nullptr;
        }
        buffer = grown;
        // Doubling from 200 first exceeds this limit at the 23rd failure in a row, with size at
        // 1677721600.
        if (length < 0 && size > (1U << 30)) { // a formatter that always fails must not loop forever
            hs_free(buffer);
            return nullptr;
        }
    }
}

char* hs_strdup_vprintf(const char* format, va_list arguments) {
    return hs_strdup_vprintf_traced(format, arguments, nullptr);
}

char* hs_strdup_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* text = hs_strdup_vprintf(format, arguments);
    va_end(arguments);
    return text;
}

char* hs_strcat_vprintf(char* text, const char* format, va_list arguments) {
    char* added = hs_strdup_vprintf(format, arguments);
    if (!added) return text;
    if (!text) return added;
    size_t oldLength = std::strlen(text);
    size_t addedLength = std::strlen(added);
    auto* joined = static_cast<char*>(hs_realloc(text, oldLength + addedLength + 1));
    if (!joined) {
        hs_free(added);
        return text;
    }
    std::memcpy(joined + oldLength, added, addedLength + 1);
    hs_free(added);
    return joined;
}

char* hs_strcat_printf(char* text, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* joined = hs_strcat_vprintf(text, format, arguments);
    va_end(arguments);
    return joined;
}

} // namespace hs::engine
