// Description texts of the value classes, for log lines and call records.
#include "platform/kpsdk/KPAccountObjects.h"
#include "platform/kpsdk/KPCallObjects.h"
#include "platform/kpsdk/KPLayoutObjects.h"

namespace {

// Renders value objects as single-line strings shaped like TypeName{field:value ...}, each
// description() building its text from the object's current fields without changing it. Optional
// strings pass through text(), which prints (null) for an unset one, so it stays distinct from an
// empty string.
std::string text(const std::optional<std::string>& value) {
    return value ? *value : "(null)";
}

} // namespace

std::string KPError::description() const {
    std::string out = "KPError{type:" + kpDescribe(type) + " code:" + std::to_string(code) + " action:" + text(action);
    if (args) {
        out += " args:[";
        // The separator is chosen by index, so no comma leads: args a and b print as args:[a,b]. A
        // present but empty list prints args:[], while an absent one prints nothing.
        for (size_t i = 0; i < args->size(); ++i) out += (i ? "," : "") + (*args)[i];
        out += "]";
    }
    return out + "}";
}

std::string KPUserInfo::description() const {
    return "KPUserInfo{username:" + text(username) + " displayName:" + text(displayName) +
           " userId:" + std::to_string(userId) + "}";
}

std::string KPCallInfo::description() const {
    return "KPCallInfo{conference_number:" + text(conference_number) + " svcCallType:" + kpDescribe(svcCallType) +
           " err:" + (err ? std::to_string(err->code) : std::string("(null)")) + "}";
}

std::string KPLayoutRequest::description() const {
    return "KPLayoutRequest{page:" + std::to_string(page) + " mode:" + std::to_string(mode) +
           " max_type:" + std::to_string(max_type) + " max_resolution:" + std::to_string(max_resolution) + "}";
}

std::string KPPageSetting::description() const {
    return "KPPageSetting{pageSize:" + std::to_string(pageSize) +
           " showLocalSite:" + (showLocalSite ? "true" : "false") + "}";
}
