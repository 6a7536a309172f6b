// The table of in-meeting events and the reading of their arguments.
#include "platform/kpsdk/KPServiceEvents.h"

#include <cmath>
#include <limits>

namespace kpevents {

using kpjson::json;

namespace {

// Checks in-meeting events against one static rule table and hands their arguments back typed. A
// JSON timeline entry enters through readEvent, which finds the rule by name and passes the
// arguments to readArguments; an event built in code enters through check, which turns its
// arguments into JSON so that the same readArguments judges both. Failure is a false return with
// the message left in the Checker. When an event is played, flag, integer, number and text read
// single arguments and treat a missing one and one of another type alike.
constexpr long long kPercent = 100;
// Upper bound of chatOption in the table. It is right only while publicOnly has the greatest value
// of its enum.
constexpr long long kLastChatOption = static_cast<long long>(KPChatOptionsType::publicOnly);

// Works on its own copy of the rule, so a table row can wrap a rule in place. It overwrites the
// false that a row has to spell out to reach min and max, as the chatOption row does.
ArgRule needed(ArgRule rule) {
    rule.required = true;
    return rule;
}

// The rule's kind decides which alternative of the variant is stored, and argument() later finds
// the value only under exactly that type.
bool readArgument(kpjson::Checker& c, const json& value, const std::string& place, const ArgRule& rule,
                  KPServiceEventArgument& out) {
    switch (rule.kind) {
    case ArgKind::flag:
        if (!value.is_boolean())
            return c.fail(place, "expected true or false, got " + kpjson::typeName(value));
        out = value.get<bool>();
        return true;
    case ArgKind::integer: {
        long long number = 0;
        if (!kpjson::readInteger(c, value, place, rule.min, rule.max, number)) return false;
        out = static_cast<std::int64_t>(number);
        return true;
    }
    case ArgKind::number:
        if (!value.is_number()) return c.fail(place, "expected a number, got " + kpjson::typeName(value));
        // The SDK's field is a float: a larger number would not convert.
        if (std::fabs(value.get<double>()) > std::numeric_limits<float>::max())
            return c.fail(place, "must lie within a float's range");
        // is_number also accepts whole numbers, so a quality of 4 in the JSON is stored as the
        // double 4.0, not as an integer.
        out = value.get<double>();
        return true;
    case ArgKind::text:
        if (!value.is_string()) return c.fail(place, "expected a string, got " + kpjson::typeName(value));
        out = value.get<std::string>();
        return true;
    }
    // Reached only if kind holds a value outside the enum, since each case above returns.
    return false;
}

// Two passes: the first matches what was given against the rule, the second looks for required
// arguments that were not given. The args of `out` must be empty on entry, or a leftover entry
// would satisfy the second pass.
bool readArguments(kpjson::Checker& c, const json& args, const std::string& place, const EventRule& rule,
                   KPServiceEvent& out) {
    if (!args.is_object()) return c.fail(place, "expected an object, got " + kpjson::typeName(args));
    for (const auto& item : args.items()) {
        const ArgRule* arg = nullptr;
        for (const auto& candidate : rule.args)
            if (item.key() == candidate.name) arg = &candidate;
        if (!arg) return c.fail(place, "unknown argument \"" + item.key() + "\" of " + rule.name);
        // The subscript creates the entry before the value is read, so a refused value leaves a
        // default one behind. Callers must not use `out` after a false return.
        if (!readArgument(c, item.value(), kpjson::at(place, item.key()), *arg, out.args[item.key()]))
            return false;
    }
    for (const auto& arg : rule.args)
        if (arg.required && !out.args.count(arg.name))
            return c.fail(place, "missing \"" + std::string(arg.name) + "\" of " + rule.name);
    return true;
}

// get_if yields null when the variant holds another type. The pointer refers into the event and is
// valid only as long as that entry lives.
template <class T>

const T* argument(const KPServiceEvent& event, const char* name) {
    auto it = event.args.find(name);
    return it == event.args.end() ? nullptr : std::get_if<T>(&it->second);
}

} // namespace

// Built once, on the first call, and never changed, so the pointers that find returns stay valid.
// Each argument reads name, kind, required, min, max: fontSize is optional and runs from 1 to 200.
// An empty list, as for onMuteSpeakingDetected, refuses every argument.
const std::vector<EventRule>& table() {
    using K = ArgKind;
    static const std::vector<EventRule> events = {
        {"onMessageOverlay",
         {{"enable", K::flag},
          {"content", K::text},
          {"displayRepetitions", K::integer},
          {"displaySpeed", K::integer},
          {"verticalBorder", K::integer, false, 0, kPercent},
          {"transparency", K::integer, false, 0, kPercent},
          {"fontSize", K::integer, false, 1, 200},
          {"foregroundColor", K::text},
          {"backgroundColor", K::text}}},
        {"onRecordingIndication", {{"state", K::integer}, {"live", K::flag}}},
        {"onVoteInvitation", {{"voteId", K::text}}},
        {"onAttendenceCheck", {{"attendanceId", K::text}}},
        {"onParticipantHold", {{"waiting", K::integer}}},
        {"onTransferConference", {{"info", K::text}}},
        {"onTransferInfo",
         {{"conference_no", K::text}, {"transferState", K::integer}, {"transferType", K::integer}}},
        {"onPeopleWatermarkOptions", {{"enabled", K::flag}}},
        {"onWarn", {needed({"code", K::integer})}},
        {"onMuteSpeakingDetected", {}},
        {"onNetworkQuality", {needed({"quality", K::number})}},
        {"onContentSourceStatusChange",
         {{"isAlive", K::flag},
          {"isMinimized", K::flag},
          {"isOverlaidor", K::flag},
          {"x", K::integer},
          {"y", K::integer},
          {"width", K::integer},
          {"height", K::integer}}},
        {"onInConfChatOptions", {needed({"chatOption", K::integer, false, 0, kLastChatOption})}},
        {"onMicMutedShow", {needed({"muted", K::integer})}},
        {"onHosterInfo", {needed({"isHoster", K::flag})}},
        {"onConferenceInfo",
         {{"confName", K::text},
          {"remark", K::text},
          {"confTime", K::text},
          {"allowToShareConfInfo", K::text}}},
        {"onLayoutSpeakerIndication", {needed({"speaker_name", K::text})}},
        {"onLayoutSiteIndication",
         {needed({"name", K::text}), {"mic_muted", K::flag}, {"remote_muted", K::flag}}},
        {"onSiteJoined",
         {needed({"name", K::text}),
          {"mic_muted", K::flag},
          {"remote_muted", K::flag},
          {"image_url", K::text}}},
        {"onSiteLeft", {needed({"name", K::text})}},
        {"onContent",
         {{"status", K::integer},
          {"type", K::integer},
          {"dir", K::integer},
          {"enabled", K::flag},
          {"senderName", K::text}}},
        {"onCommonInfo", {{"info", K::text}}},
        {"onCallConnected", {needed({"isOnHold", K::flag})}},
        {"onCallEnd", {{"code", K::integer}}},
        {"onJoinConferenceIndication",
         {needed({"number", K::text}),
          {"from", K::text},
          {"point_to_point", K::flag},
          {"present", K::flag},
          {"image_url", K::text}}},
    };
    return events;
}

const EventRule* find(const std::string& name) {
    for (const auto& rule : table())
        if (name == rule.name) return &rule;
    return nullptr;
}

// Writes into `out` as it goes, so after a failure it may be partly filled. at_ms may reach
// 86400000, which is 24 hours in milliseconds.
bool readEvent(kpjson::Checker& c, const json& item, const std::string& place, KPServiceEvent& out) {
    std::string name;
    if (!kpjson::onlyKeys(c, item, place, {"at_ms", "event", "args"}) ||
        !kpjson::required(c, item, place, "event") ||
        !kpjson::readInt(c, item, place, "at_ms", out.atMs, 0, 86400000) ||
        !kpjson::readString(c, item, place, "event", name))
        return false;
    const EventRule* rule = find(name);
    if (!rule) return c.fail(kpjson::at(place, "event"), "unknown event \"" + name + "\"");
    out.event = name;
    // A named constant rather than a temporary lets both branches of the conditional below yield a
    // reference. An entry without "args" still goes through readArguments, so a bare onWarn is
    // refused for its missing "code".
    static const json kNoArguments = json::object();
    auto args = item.find("args");
    // Read where they are, not copied: a copy of a value walks all of it.
    return readArguments(c, args == item.end() ? kNoArguments : *args, kpjson::at(place, "args"), *rule, out);
}

bool check(const KPServiceEvent& event, std::string& error) {
    const EventRule* rule = find(event.event);
    if (!rule) {
        error = "unknown event \"" + event.event + "\"";
        return false;
    }
    json args = json::object();
    // Each alternative becomes the JSON type of the same kind. The capture names `name` anew
    // because a C++17 lambda cannot capture a structured binding directly.
    for (const auto& [name, value] : event.args)
        std::visit([&, &name = name](const auto& v) { args[name] = v; }, value);
    kpjson::Checker checker{event.event, {}};
    // Scratch result: only the verdict counts, and the caller's event keeps its arguments as they
    // were given.
    KPServiceEvent read;
    // The time is looked at only once the arguments have passed, so with both wrong the error
    // names the argument.
    if (readArguments(checker, args, "args", *rule, read) &&
        (event.atMs >= 0 || checker.fail("at_ms", "must not be negative")))
        return true;
    error = checker.error;
    return false;
}

bool flag(const KPServiceEvent& event, const char* name, bool fallback) {
    const bool* value = argument<bool>(event, name);
    return value ? *value : fallback;
}

std::int32_t integer(const KPServiceEvent& event, const char* name, std::int32_t fallback) {
    const std::int64_t* value = argument<std::int64_t>(event, name);
    // Nothing is lost in the narrowing for an event that passed the checks, because the ranges in
    // the table lie within 32 bits.
    return value ? static_cast<std::int32_t>(*value) : fallback;
}

float number(const KPServiceEvent& event, const char* name, float fallback) {
    if (const double* value = argument<double>(event, name)) return static_cast<float>(*value);
    // An event built in code may hold a whole number here: check accepts it but does not convert
    // it to double.
    if (const std::int64_t* value = argument<std::int64_t>(event, name)) return static_cast<float>(*value);
    return fallback;
}

// Returns no value instead of taking a fallback, so a caller can tell an absent argument from an
// empty string.
std::optional<std::string> text(const KPServiceEvent& event, const char* name) {
    const std::string* value = argument<std::string>(event, name);
    if (!value) return std::nullopt;
    return *value;
}

} // namespace kpevents
