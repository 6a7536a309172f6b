// Recorders of the dispatch, made from the event table: a facade whose reactions, and a
// delegate whose methods, note what they were called with (an object by its address, a value as
// text) and whether they ran on the main run loop, in one shared list so their order shows.
#pragma once

#include <memory>
#include <string>

#include "app/bridge/kpsdk.h"
#include "tests/app/core/StepLog.h"

namespace bridgetest {

using coretest::argumentText;
using coretest::Step;
using coretest::StepLog;

class RecordingFacade : public kpsdk {
public:
    RecordingFacade(std::shared_ptr<KPEngineObj> engine, std::shared_ptr<StepLog> log)
        : kpsdk(std::move(engine)), m_log(std::move(log)) {}

#define RECORD_REACTION(Stem, sdkCallback, SdkArg, Value, DelegateArg, Route, ...)                             \
    KPSDK_IF_REACTION_##Route(void ui_on##Stem(Value value) override { m_log->note("ui_on" #Stem, value); })
#define RECORD_REACTION0(Stem, sdkCallback, DelegateArg, Route, ...)                                          \
    KPSDK_IF_REACTION_##Route(void ui_on##Stem() override { m_log->note("ui_on" #Stem); })
    KPSDK_EVENTS(RECORD_REACTION, RECORD_REACTION0, KPSDK_SKIP_NOTICE)
#undef RECORD_REACTION
#undef RECORD_REACTION0
    void storeSignedInProfile(std::shared_ptr<KPUserInfo> value) override { m_log->note("storeSignedInProfile", value); }
    void resumeWebLinkJoin(std::shared_ptr<KPUserInfo> value) override { m_log->note("resumeWebLinkJoin", value); }

private:
    std::shared_ptr<StepLog> m_log;
};

class RecordingDelegate : public kpsdk_delegate {
public:
    explicit RecordingDelegate(std::shared_ptr<StepLog> log) : m_log(std::move(log)) {}

#define RECORD_EVENT(Stem, sdkCallback, SdkArg, Value, DelegateArg, ...)                                       \
    void kp_on##Stem(DelegateArg value) override { m_log->note("kp_on" #Stem, value); }
#define RECORD_EVENT0(Stem, sdkCallback, DelegateArg, ...) RECORD_EVENT(Stem, sdkCallback, , , DelegateArg)
#define RECORD_NOTICE(method, Arg) void method(Arg value) override { m_log->note(#method, value); }
    KPSDK_EVENTS(RECORD_EVENT, RECORD_EVENT0, RECORD_NOTICE)
#undef RECORD_EVENT
#undef RECORD_EVENT0
#undef RECORD_NOTICE

private:
    std::shared_ptr<StepLog> m_log;
};

} // namespace bridgetest
