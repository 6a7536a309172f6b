// The one log call of the application's own code: one text at info level, written
// asynchronously by every logger of AppLog. The text is logged as it stands ("%d" stays "%d").
// Any thread.
#pragma once

#include <string_view>

#include "app/core/AppLog.h"

class DDlogWrapper {
public:
    static void info(std::string_view text) { AppLog::info(text); }
};
