// Name tag and member logging of the library's named classes.
#include "HSBase.h"

#include "LogCore.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

namespace hs::engine {

namespace {

constexpr const char* kDefaultName = "[hssdk::HSBase]";

} // namespace

HSBase::HSBase() {
    setName(nullptr);
}

void HSBase::setName(const char* name) {
    // The tag is cut on purpose where it outgrows the buffer, so it is copied with a length
    // rather than formatted into a buffer that may not hold it.
    const std::string tag = name ? "[" + std::string(name) + "]" : kDefaultName;
    const std::size_t length = std::min(tag.size(), m_name.size() - 1);
    std::memcpy(m_name.data(), tag.data(), length);
    m_name[length] = '\0';
}

#define HS_BASE_LOG(level)                                                                                   \
    va_list arguments;                                                                                       \
    va_start(arguments, format);                                                                             \
    hs_logv(m_name.data(), (level), format, arguments);                                                      \
    va_end(arguments)

void HSBase::hs_message(const char* format, ...) const {
    HS_BASE_LOG(HS_LOG_LEVEL_MESSAGE);
}
void HSBase::hs_warning(const char* format, ...) const {
    HS_BASE_LOG(HS_LOG_LEVEL_WARNING);
}
void HSBase::hs_error(const char* format, ...) const {
    HS_BASE_LOG(HS_LOG_LEVEL_ERROR);
}
void HSBase::hs_fatal(const char* format, ...) const {
    HS_BASE_LOG(HS_LOG_LEVEL_FATAL);
}

#undef HS_BASE_LOG

} // namespace hs::engine
