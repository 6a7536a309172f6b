// A pending request's promise and the swappable seconds clock of reply tracking.
#include "HSPromisedReply.h"

#include <atomic>
#include <ctime>

namespace hs::engine {

namespace {

// Takes the time through one atomic function pointer, so the clock can be swapped while other
// threads call now(), and passes a request's outcome to the handler its promise owns.
int64_t systemSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

std::atomic<HSPromisedReply::Clock> s_clock{&systemSeconds};

} // namespace

int64_t HSPromisedReply::now() {
    return s_clock.load()();
}

void HSPromisedReply::setClock(Clock clock) {
    s_clock.store(clock ? clock : &systemSeconds);
}

// Stamped by the clock in force at construction; a later setClock() does not change it.
HSPromisedReply::HSPromisedReply(std::unique_ptr<HSServerMsgHandler> handler)
    : m_handler(std::move(handler)), m_time(now()) {}

HSPromisedReply::~HSPromisedReply() = default;

// The handler is kept after the call, so a second resolve() or reject() would notify it again.
void HSPromisedReply::resolve(ServerMessage* reply) {
    if (m_handler) m_handler->onSucess(reply);
}

void HSPromisedReply::reject(const std::string& msgId, int32_t code, const std::string& text,
                             const std::string& what) {
    if (m_handler) m_handler->onFailure(msgId, code, text, what);
}

} // namespace hs::engine
