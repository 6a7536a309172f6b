// The facade's side of the SDK delegate protocols, made from the event table (kpsdkEvents.h).
// The SDK may call on any of its threads, so every callback only posts a work item (a weak
// reference to the facade and the event's value) to the main run loop and returns. On the main
// thread the item logs the event, then runs the facade's reaction and tells the delegate (the
// event proxy) in the order the event's route gives. When the facade is gone by then, the log
// line, the call-number history and the frame's return still happen.
#include "app/bridge/kpsdk.h"

#include <charconv>
#include <cstdio>
#include <type_traits>

#include "app/bridge/kpsdkLog.h"
#include "app/core/Parameter.h"
#include "platform/foundation/RunLoop.h"

namespace {

using kpsdklog::text;

std::string textOf(const KPText& value) {
    return value.value_or("");
}

template <class Object, class Field>
std::string fieldOf(const std::shared_ptr<Object>& object, Field Object::*field) {
    return object ? textOf((*object).*field) : std::string();
}

// The float in its shortest decimal text ("0.5", "4").
std::string shortest(float value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// The value the main thread carries for an argument of the SDK: the argument itself, the empty
// text for a missing one, the chat option's value rather than the option object.
template <class T> T eventValue(T argument, std::type_identity<T>) {
    return argument;
}
std::string eventValue(KPText argument, std::type_identity<std::string>) {
    return textOf(argument);
}
KPChatOptionsType eventValue(const std::shared_ptr<KPConfChatOption>& option,
                             std::type_identity<KPChatOptionsType>) {
    return option ? option->chatOption : KPChatOptionsType::publicAndPrivate;
}

// The value of an event without an argument.
struct NoValue {};

// Only conferences go into the call-number history, not point-to-point calls.
void keepCallNumber(const std::shared_ptr<KPCallInfo>& info) {
    if (info && info->svcCallType == KPSvcCallType::conference)
        Parameter::saveHistoryCallNumber(textOf(info->conference_number));
}

// The delivered frame's size goes to standard output when it differs from `last`, the size of
// the facade's previous frame (none when the facade is gone), so a running camera does not write
// a line per frame. Main thread.
void noteFrameSize(const std::shared_ptr<KPFrame>& frame, KPSize* last) {
    if (!frame) return;
    if (last) {
        if (frame->vsize.width == last->width && frame->vsize.height == last->height) return;
        *last = frame->vsize;
    }
    std::printf("vsize: %d, %d\n", frame->vsize.width, frame->vsize.height);
}

} // namespace

void kpsdk::post(std::function<void(kpsdk*)> work) {
    pf::dispatchMain([weak = weak_from_this(), work = std::move(work)] {
        std::shared_ptr<kpsdk> self = weak.lock(); // held for the whole item
        work(self.get());
    });
}

template <kpsdkRoute route, class Value, class Logged, class React, class Tell>
void kpsdk::deliver(Value value, const char* signature, Logged logged, React react, Tell tell) {
    post([value = std::move(value), signature, logged, react, tell,
          engine = std::weak_ptr<KPEngineObj>(m_engine)](kpsdk* sdk) {
        (void)react; // a route without a reaction passes nullptr
        auto log = [&] {
            if (signature) DDlogWrapper::info(std::string(signature) + logged(value));
        };
        auto reactNow = [&] {
            if constexpr (!std::is_null_pointer_v<React>)
                if (sdk) react(*sdk, value);
        };
        auto tellNow = [&] {
            if (sdk) tell(*sdk, value);
        };
        if constexpr (route == kpsdkRoute::react || route == kpsdkRoute::forward) {
            log();
            reactNow();
            tellNow();
        } else if constexpr (route == kpsdkRoute::connected) {
            log();
            keepCallNumber(value);
            reactNow();
            tellNow();
        } else if constexpr (route == kpsdkRoute::tellFirst) {
            log();
            tellNow();
            reactNow();
            if (sdk) sdk->m_callEnd.returnFromCall(value);
        } else if constexpr (route == kpsdkRoute::listenersFirst) {
            // The answer of an automatic sign-in that a person's superseded is only logged.
            if (sdk && sdk->m_signIn.supersededAnswer(value)) return log();
            tellNow();
            log();
            reactNow();
        } else if constexpr (route == kpsdkRoute::tell) {
            log();
            tellNow();
        } else if constexpr (route == kpsdkRoute::signIn) {
            log();
            if (!sdk) return;
            // An automatic sign-in's success that a person's sign-in to another account
            // superseded is only logged; theirs has gone out.
            if (sdk->m_signIn.supersededSuccess(value)) return;
            sdk->storeSignedInProfile(value);
            tellNow();
            sdk->resumeWebLinkJoin(value);
        } else if constexpr (route == kpsdkRoute::frame) {
            noteFrameSize(value, sdk ? &sdk->m_lastFrameSize : nullptr);
            tellNow();
            // The engine that handed the frame out takes it back, even when the facade is gone.
            if (std::shared_ptr<KPEngineObj> owner = engine.lock()) owner->releaseFrame(value);
        }
    });
}

// One callback per event of the table. The reaction and the delegate call are lambdas made from
// the entry's own names; a route without a reaction passes none.
#define KPSDK_DEFINE_CALLBACK(Stem, sdkCallback, SdkArg, Value, DelegateArg, Route, signature, logged)       \
    void kpsdk::sdkCallback(SdkArg argument) {                                                               \
        deliver<kpsdkRoute::Route>(                                                                          \
            eventValue(std::move(argument), std::type_identity<Value>{}), signature,                         \
            [](const Value& value) -> std::string {                                                          \
                (void)value;                                                                                 \
                return logged;                                                                               \
            },                                                                                               \
            KPSDK_IF_REACTION_##Route(([](kpsdk& sdk, const Value& value) { sdk.ui_on##Stem(value); }))      \
                KPSDK_IF_NO_REACTION_##Route(nullptr),                                                       \
            [](kpsdk& sdk, const Value& value) {                                                             \
                sdk.tellDelegate(kpsdkNames::kp_on##Stem, &kpsdk_delegate::kp_on##Stem, value);              \
            });                                                                                              \
    }
#define KPSDK_DEFINE_CALLBACK0(Stem, sdkCallback, DelegateArg, Route, signature)                             \
    void kpsdk::sdkCallback() {                                                                              \
        deliver<kpsdkRoute::Route>(                                                                          \
            NoValue{}, signature, [](const NoValue&) { return std::string(); },                              \
            KPSDK_IF_REACTION_##Route(([](kpsdk& sdk, const NoValue&) { sdk.ui_on##Stem(); }))               \
                KPSDK_IF_NO_REACTION_##Route(nullptr),                                                       \
            [](kpsdk& sdk, const NoValue&) {                                                                 \
                /* The protocol's methods all take one argument; this event has none to give. */             \
                sdk.tellDelegate(kpsdkNames::kp_on##Stem, &kpsdk_delegate::kp_on##Stem, DelegateArg{});      \
            });                                                                                              \
    }
KPSDK_EVENTS(KPSDK_DEFINE_CALLBACK, KPSDK_DEFINE_CALLBACK0, KPSDK_SKIP_NOTICE)
#undef KPSDK_DEFINE_CALLBACK
#undef KPSDK_DEFINE_CALLBACK0
