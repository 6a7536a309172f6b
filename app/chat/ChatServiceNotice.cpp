// ChatServiceNotice: the library's connection news turned into the line a person reads.
#include "app/chat/ChatServiceNotice.h"

#include <utility>

#include "app/chat/ChatTexts.h"
#include "app/core/DDlogWrapper.h"
#include "hssdk/HSModels.h"
#include "platform/foundation/WeakSelf.h"

namespace {

// The error code of a failed attempt whose TLS handshake failed.
constexpr std::int32_t kConnectTls = 2;

// Whether `error` is the chat service's own answer refusing the sign-in: the library fails the
// requests it still waits for itself, with the text "reject" when the connection drops or it
// signs out, and with the reason "timeout" when no answer came.
bool signInRefusedByService(const HSError& error) {
    return (error.type == HSError::kSignInFailed || error.type == HSError::kHiFailed) &&
           error.msg != "reject" && error.reason != "timeout";
}

// `text` with "%1$@" and "%2$@" replaced by `first` and `second`, as the strings tables write them.
std::string filled(std::string text, const std::string& first, const std::string& second) {
    for (const auto& [mark, value] : {std::pair<const char*, const std::string*>{"%1$@", &first},
                                      std::pair<const char*, const std::string*>{"%2$@", &second}}) {
        const auto at = text.find(mark);
        if (at != std::string::npos) text.replace(at, std::string(mark).size(), *value);
    }
    return text;
}

} // namespace

std::shared_ptr<ChatServiceNotice> ChatServiceNotice::create() {
    return std::shared_ptr<ChatServiceNotice>(new ChatServiceNotice());
}

ChatServiceNotice::~ChatServiceNotice() {
    cancelTimer();
}

void ChatServiceNotice::setDisplay(Display display) {
    m_display = std::move(display);
    if (m_display) m_display(m_line);
}

void ChatServiceNotice::signingIn() {
    m_signedIn = true;
}

void ChatServiceNotice::libraryError(const HSError& error) {
    if (!m_signedIn) return; // news of a sign-in that has ended
    if (error.type == HSError::kConnectFailed && error.code == kConnectTls && error.args.size() == 2) {
        say(State::untrusted, filled(chatTexts::text("chat.serviceUntrusted"), error.args[0], error.args[1]));
        return;
    }
    // The service answers: it is not out of reach. Further refusals say nothing new.
    if (signInRefusedByService(error)) {
        if (m_state == State::refused) return;
        const std::string answer = std::to_string(error.code) + (error.msg.empty() ? "" : " " + error.msg);
        say(State::refused, filled(chatTexts::text("chat.signInRefused"), answer, {}));
        return;
    }
    // The attempts that follow, every few seconds, say nothing new.
    if ((error.type == HSError::kConnectionLost || error.type == HSError::kConnectFailed) &&
        m_state != State::unreachable)
        say(State::unreachable, chatTexts::text("chat.serviceUnreachable"));
}

void ChatServiceNotice::joined() {
    if (m_state != State::unreachable && m_state != State::untrusted && m_state != State::refused) return;
    say(State::back, chatTexts::text("chat.serviceBack"));
    m_backTimer =
        pf::Timer::scheduled(kBackShownMs, pf::Repeats::no, [weak = pf::weakSelf(this)](pf::Timer&) {
            auto self = weak.lock();
            if (self && self->m_state == State::back) self->say(State::quiet, {});
        });
}

void ChatServiceNotice::signedOut() {
    m_signedIn = false;
    if (m_state != State::quiet) say(State::quiet, {});
}

void ChatServiceNotice::say(State state, std::string line) {
    cancelTimer();
    m_state = state;
    if (line == m_line) return;
    m_line = std::move(line);
    DDlogWrapper::info("[Info] chat service notice: " + (m_line.empty() ? std::string("(none)") : m_line));
    if (m_display) m_display(m_line);
}

void ChatServiceNotice::cancelTimer() {
    if (m_backTimer) m_backTimer->invalidate();
    m_backTimer.reset();
}
