// printf into newly allocated memory (hs_malloc; release with hs_free). A failed allocation gives
// null, which the logger treats as no line at all.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <vector>

namespace hs::engine {

// Formats into a 200-byte buffer first and, when the text did not fit, once more into a buffer
// of the reported length + 1 (twice the size when the formatter reports an error).
char* hs_strdup_vprintf(const char* format, va_list arguments);
char* hs_strdup_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends the formatted text to text (an hs_malloc text, reallocated); null text gives the new
// text itself. On failure the old text is returned unchanged.
char* hs_strcat_vprintf(char* text, const char* format, va_list arguments);
char* hs_strcat_printf(char* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

// hs_strdup_vprintf that reports the buffer size of each formatting pass in passes, for tests.
char* hs_strdup_vprintf_traced(const char* format, va_list arguments, std::vector<size_t>* passes);

} // namespace hs::engine
