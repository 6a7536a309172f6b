// SignInTurn: the automatic sign-in under way, the person's waiting one, and the patience timer.
#include "app/bridge/SignInTurn.h"

#include "app/core/DDlogWrapper.h"
#include "platform/foundation/WeakSelf.h"

// The constructor is private, which rules out make_shared. Shared ownership is needed because
// request() takes a weak reference to this object for its timer.
std::shared_ptr<SignInTurn> SignInTurn::create() {
    return std::shared_ptr<SignInTurn>(new SignInTurn());
}

SignInTurn::~SignInTurn() {
    if (m_patience) m_patience->invalidate();
}

// False means that `send` has not run, either because it is empty or because it is being held. A
// person's sign-in with no automatic one under way goes straight out.
bool SignInTurn::request(SignInBy by, SignInAccount account, std::function<void()> send) {
    if (!send) return false;
    if (by == SignInBy::person && m_automaticUnderWay) {
        DDlogWrapper::info("sign-in: waits for the automatic sign-in under way");
        m_waiting = std::move(send); // a newer one replaces an older one
        m_waitingAccount = std::move(account);
        // A replacement does not restart the timer: with a first sign-in held at 0 s and a newer
        // one at 20 s, the newer goes out at 30 s.
        if (!m_patience)
            m_patience =
                pf::Timer::scheduled(kPatienceMs, pf::Repeats::no, [weak = pf::weakSelf(this)](pf::Timer&) {
                    // The timer belongs to this object, so its callback holds only a weak
                    // reference and does not keep the object alive.
                    auto self = weak.lock();
                    if (!self) return;
                    DDlogWrapper::info(
                        "sign-in: the automatic sign-in has no answer; the waiting one goes out");
                    self->sendWaiting();
                });
        return false;
    }
    if (by == SignInBy::automatic) {
        // Recorded before send() runs, so an answer arriving during that call already finds the
        // automatic sign-in under way.
        m_automaticUnderWay = true;
        m_automatic = std::move(account);
    }
    send();
    return true;
}

bool SignInTurn::failed() {
    if (!m_automaticUnderWay) return false; // the person's own answer, or one nobody awaited
    m_automaticUnderWay = false;
    if (!m_waiting) return false;
    DDlogWrapper::info("sign-in: the automatic sign-in failed while another waited; its error is not shown");
    sendWaiting();
    return true;
}

bool SignInTurn::succeeded(const SignedInAccount& account, const std::function<void()>& signOut) {
    if (!m_automaticUnderWay) return false; // the person's own answer, or one nobody awaited
    m_automaticUnderWay = false;
    if (!m_waiting) return false;
    if (waitingAsksFor(account)) {
        DDlogWrapper::info("sign-in: the automatic sign-in succeeded; the waiting one asks for the same "
                           "account and is not sent");
        // The held sign-in is discarded unsent, and false lets the caller show the automatic
        // success.
        dropWaiting();
        return false;
    }
    // The person typed another account (or chose another server): theirs is the one they want.
    DDlogWrapper::info("sign-in: the automatic sign-in succeeded while a sign-in to another account "
                       "waited; it is signed out and the waiting one goes out");
    // The sign-out comes first because sendWaiting() hands over the new sign-in at once; in the
    // other order the sign-out would follow it.
    if (signOut) signOut();
    sendWaiting();
    return true;
}

bool SignInTurn::waitingAsksFor(const SignedInAccount& account) const {
    const SignInAccount& asked = m_waitingAccount;
    // The server is compared as plain text, so another spelling of the same host counts as another
    // server.
    if (asked.server != m_automatic.server || asked.port != m_automatic.port) return false;
    switch (asked.kind) {
    case SignInAccount::Kind::account:
        // The engine's name for the account, or the name the automatic sign-in gave it.
        return (!account.username.empty() && asked.name == account.username) ||
               (m_automatic.kind == SignInAccount::Kind::account && asked.name == m_automatic.name);
    case SignInAccount::Kind::phoneNumber:
        // An empty reported number matches nothing, so an empty request cannot pass as the same
        // account.
        return !account.cellphone.empty() && asked.name == account.cellphone;
    case SignInAccount::Kind::provider:
        return false;
    }
    return false;
}

void SignInTurn::sendWaiting() {
    m_automaticUnderWay = false;
    // Moved out and cleared before it runs, so a sign-in that `send` itself causes to be held is
    // not wiped afterwards.
    auto send = std::move(m_waiting);
    dropWaiting();
    if (send) send();
}

void SignInTurn::dropWaiting() {
    m_waiting = nullptr;
    m_waitingAccount = SignInAccount{};
    if (m_patience) m_patience->invalidate();
    // request() starts a timer only when this pointer is null, so the next wait gets its full
    // time.
    m_patience.reset();
}

void SignInTurn::reset() {
    m_automaticUnderWay = false;
    m_automatic = SignInAccount{};
    dropWaiting();
}
