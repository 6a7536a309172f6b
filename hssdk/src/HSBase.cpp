// Name tag and member logging of the library's named classes.
#include "HSBase.h"

#include "LogCore.h"

#include <cstdarg>
#include <cstdio>

namespace hs::engine {

namespace {

constexpr const char* kDefaultName = "[hssdk::HSBase]";

} // namespace

HSBase::HSBase() {
    setName(nullptr);
}

void HSBase::setName(const char* name) {
    if (name)
        std::snprintf(m_name.data(), m_name.size(), "[%s]", name);
    else
        std::snprintf(m_name.data(), m_name.size(), "%s", kDefaultName);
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
