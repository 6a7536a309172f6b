// The in-meeting events a timeline (or the probe) can play (internal): their names, the
// arguments each takes with its kind and range, the reading of one timeline entry from JSON, and
// the reading of an argument when the event is played (absent: the caller's default).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/kpsdk/KPJsonChecker.h"
#include "platform/kpsdk/KPServiceConfig.h"

namespace kpevents {

enum class ArgKind { flag, integer, number, text };

struct ArgRule {
    const char* name;
    ArgKind kind;
    bool required = false;
    long long min = INT32_MIN; // integers only
    long long max = INT32_MAX;
};

struct EventRule {
    const char* name; // the delegate method it raises
    std::vector<ArgRule> args;
};

const std::vector<EventRule>& table();
const EventRule* find(const std::string& name);

// {"at_ms": ms after joining, "event": name, "args": {...}}; every key and argument checked.
bool readEvent(kpjson::Checker& c, const kpjson::json& item, const std::string& place, KPServiceEvent& out);

// The same checks for an event built in code; false with `error` naming the problem.
bool check(const KPServiceEvent& event, std::string& error);

bool flag(const KPServiceEvent& event, const char* name, bool fallback);
std::int32_t integer(const KPServiceEvent& event, const char* name, std::int32_t fallback);
float number(const KPServiceEvent& event, const char* name, float fallback);
std::optional<std::string> text(const KPServiceEvent& event, const char* name);

} // namespace kpevents
