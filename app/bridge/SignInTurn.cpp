// SignInTurn: the automatic sign-in under way, the person's waiting one, and the patience timer.
#include "app/bridge/SignInTurn.h"

#include "app/core/DDlogWrapper.h"
#include "platform/foundation/WeakSelf.h"

std::shared_ptr<SignInTurn> SignInTurn::create() {
    return std::shared_ptr<SignInTurn>(new SignInTurn());
}

SignInTurn::~SignInTurn() {
    if (m_patience) m_patience->invalidate();
}

bool SignInTurn::request(SignInBy by, std::function<void()> send) {
    if (!send) return false;
    if (by == SignInBy::person && m_automaticUnderWay) {
        DDlogWrapper::info("sign-in: waits for the automatic sign-in under way");
        m_waiting = std::move(send); // a newer one replaces an older one
        if (!m_patience)
            m_patience =
                pf::Timer::scheduled(kPatienceMs, pf::Repeats::no, [weak = pf::weakSelf(this)](pf::Timer&) {
                    auto self = weak.lock();
                    if (!self) return;
                    DDlogWrapper::info(
                        "sign-in: the automatic sign-in has no answer; the waiting one goes out");
                    self->sendWaiting();
                });
        return false;
    }
    if (by == SignInBy::automatic) m_automaticUnderWay = true;
    send();
    return true;
}

bool SignInTurn::answered(bool succeeded) {
    if (!m_automaticUnderWay) return false; // the person's own answer, or one nobody awaited
    m_automaticUnderWay = false;
    if (!m_waiting) return false;
    if (succeeded) {
        DDlogWrapper::info("sign-in: the automatic sign-in succeeded; the waiting one is not sent");
        m_waiting = nullptr;
        if (m_patience) m_patience->invalidate();
        m_patience.reset();
        return false;
    }
    DDlogWrapper::info("sign-in: the automatic sign-in failed while another waited; its error is not shown");
    sendWaiting();
    return true;
}

void SignInTurn::sendWaiting() {
    m_automaticUnderWay = false;
    if (m_patience) m_patience->invalidate();
    m_patience.reset();
    auto send = std::move(m_waiting);
    m_waiting = nullptr;
    if (send) send();
}

void SignInTurn::reset() {
    m_automaticUnderWay = false;
    m_waiting = nullptr;
    if (m_patience) m_patience->invalidate();
    m_patience.reset();
}
