// ChatServiceNotice: the one line that tells the person, during a meeting's chat sign-in, that the
// chat service cannot be reached, or cannot be trusted (the service and the reason), or answers
// but refuses the sign-in (its code and text), and then that it is back. Without it the chat went
// away in silence: a lost connection looked like a quiet chat, typed lines looked sent, and a
// refused certificate was only in the library's log. Fed by the messaging wrapper with the
// library's events: a lost connection or a failed attempt says the service cannot be reached,
// once however many attempts follow; a refused certificate says so instead; a sign-in the service
// refuses says that, once however many refusals follow; the conversation joined again says it is
// back, for kBackShownMs; a sign-out ends it without a word. Its one display (the chat services',
// which show it in the chat window when it is open, else in the call window) is told each change,
// and each goes to the application's log. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

class HSError;

class ChatServiceNotice : public std::enable_shared_from_this<ChatServiceNotice> {
public:
    // How long "back" shows (main run loop clock).
    static constexpr pf::Millis kBackShownMs = 5'000;
    // Shows `line`; the empty line: nothing.
    using Display = std::function<void(const std::string& line)>;

    static std::shared_ptr<ChatServiceNotice> create();
    ~ChatServiceNotice();
    ChatServiceNotice(const ChatServiceNotice&) = delete;
    ChatServiceNotice& operator=(const ChatServiceNotice&) = delete;

    // The display of every change from now on, told the current line at once; null: none.
    void setDisplay(Display display);
    const std::string& line() const { return m_line; }

    // A chat sign-in starts: what the library reports from now on is told.
    void signingIn();
    // The library's error: a lost connection (8) or a failed attempt to connect (14; with a
    // refused certificate, its args name the service and the problem), or a sign-in or its hello
    // (4, 5) the service refused (not one the library failed itself: cut short by a lost
    // connection or a sign-out, or unanswered). Others change nothing.
    void libraryError(const HSError& error);
    // The meeting's conversation was joined: back, when something was said.
    void joined();
    // Signed out, or the call ended: nothing is said, and nothing of the library until the next
    // sign-in.
    void signedOut();

private:
    ChatServiceNotice() = default;
    enum class State { quiet, unreachable, untrusted, refused, back };
    void say(State state, std::string line);
    void cancelTimer();

    bool m_signedIn = false;
    State m_state = State::quiet;
    std::string m_line;
    Display m_display;
    std::shared_ptr<pf::Timer> m_backTimer; // while "back" shows
};
