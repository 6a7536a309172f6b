// The sign-in handshake of every connection: hi, then login (named user) or acc (anonymous), and
// the two reply handlers that carry it from one step to the next. After a lost connection a sign-in
// holding a token signs in with it; a token the service refuses falls back, once, to the caller's
// own sign-in.
#include "HSEngine.h"

#include "HSLog.h"
#include "HSPromisedReply.h"
#include "HSStorage.h"
#include "HSUtils.h"
#include "HSWebsocketClient.h"
#include "IHSEventHandler.h"
#include "MsgServer.h"

namespace hs::engine {

std::string HSEngine::sendTracked(std::shared_ptr<MsgClient> request,
                                  std::unique_ptr<HSServerMsgHandler> handler, std::string id) {
    if (id.empty()) id = getNextMessageID();
    request->setMsgId(id);
    auto promise = std::make_unique<HSPromisedReply>(std::move(handler));
    promise->setMsgId(id);
    // In the table before the request can leave, so its reply always finds it.
    m_pending.push(id, std::move(promise));
    m_client->sendMsg(std::move(request));
    return id;
}

void HSEngine::sendHi() {
    auto hi = std::make_shared<MsgClientHi>();
    hi->ver = "0.15.14";
    hi->ua = "Mac OS";
    hi->dev = "dev";
    hi->lang = "Chinese";
    sendTracked(hi, std::make_unique<HiMsgHandler>(this));
}

void HSEngine::sendLogin() {
    if (loginInProgress() == 1) {
        hs_message("%s: login is already in progresss...", "sendLogin");
        return;
    }
    setLoginInProgress(1);
    auto request = std::make_shared<MsgClientLogin>();
    bool anonymous = false;
    auto secret = LoginMsgHandler::Secret::callers;
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        if (m_scheme == "anonymous") {
            anonymous = true;
            m_token.clear();
        } else {
            request->scheme = m_scheme;
            if (m_scheme == "basic") {
                m_token.clear();
                request->secret = HSUtils::base64Encode(m_userName + ":" + m_secret);
            } else {
                request->secret = m_token;
                // Only a token this engine switched to after a lost connection has a sign-in of
                // the caller's own to go back to.
                if (m_scheme == "token" && m_callerScheme != "token") secret = LoginMsgHandler::Secret::token;
            }
        }
    }
    if (anonymous) {
        sendAcc();
        return;
    }
    sendTracked(request, std::make_unique<LoginMsgHandler>(this, secret));
}

void HSEngine::sendAcc() {
    auto request = std::make_shared<MsgClientAcc>();
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        request->fn = m_anonDisplayName;
        request->photoData = m_externalInfo;
        request->anonymousKind = ANON_USER_ZRT;
        if (m_anonUserKind != ANON_USER_ZRT) {
            request->comment = m_groupId;
            request->anonymousKind = m_anonUserKind;
        }
    }
    sendTracked(request, std::make_unique<LoginMsgHandler>(this));
}

int HSEngine::setTokenSchema() {
    hs_message("%s: ", "setTokenSchema");
    std::lock_guard<std::mutex> lock(m_signInMutex);
    if (m_token.empty() || !m_groupId.empty()) return 0;
    m_scheme = "token";
    return 1;
}

bool HSEngine::signInAgainAfterRefusedToken(int32_t code, const std::string& text) {
    std::string scheme;
    {
        std::lock_guard<std::mutex> lock(m_signInMutex);
        if (m_scheme != "token" || m_callerScheme.empty() || m_callerScheme == "token") return false;
        m_scheme = m_callerScheme;
        m_token.clear();
        scheme = m_scheme;
    }
    hs_message("%s: the service refused the token (%d %s): signing in again with the scheme %s",
               "signInAgainAfterRefusedToken", code, text.c_str(), scheme.c_str());
    // Once: the caller's sign-in holds no token, so its own refusal is reported, and nothing is
    // tried again until the connection is lost and regained.
    sendLogin();
    return true;
}

HiMsgHandler::HiMsgHandler(HSThread* engine) : HSServerMsgHandler(engine) {
    setName("HiMsgHandler");
}

void HiMsgHandler::onSucess(ServerMessage* reply) {
    const std::string version = reply ? reply->ctrl.getStringParam("ver") : std::string();
    hs_message("%s: ver %s", "onSucess", version.c_str());
    if (auto* engine = dynamic_cast<HSEngine*>(m_engine)) engine->sendLogin();
}

void HiMsgHandler::onFailure(const std::string& msgId, int32_t code, const std::string& text,
                             const std::string& what) {
    onFailureWithType(msgId, code, text, what, hs::common::HS_ERROR_HI);
}

LoginMsgHandler::LoginMsgHandler(HSThread* engine, Secret secret)
    : HSServerMsgHandler(engine), m_secret(secret) {
    setName("LoginMsgHandler");
}

void LoginMsgHandler::onSucess(ServerMessage* reply) {
    auto* engine = dynamic_cast<HSEngine*>(m_engine);
    if (!engine || !reply) return;
    engine->setLoginInProgress(0);
    engine->setIMState(IM_LOGGED_IN);
    const std::string uid = reply->ctrl.getStringParam("user");
    engine->getStorage()->setUID(uid);
    engine->setUID(uid);
    hs_message("%s: userid %s", "onSucess", uid.c_str());
    const std::string token = reply->ctrl.getStringParam("token");
    engine->setToken(token);
    // The token signs the user in again: it is never written to the log.
    hs_message("%s: token %s", "onSucess", token.empty() ? "" : "***");
    engine->getStorage()->loadTopics(engine);
    auto info = std::make_shared<HSEventUserInfo>();
    info->user.userId = uid;
    engine->postMsg(HS_MSG_NOTIFIER_USER_INFO, info);
    engine->attachToMe();
}

void LoginMsgHandler::onFailure(const std::string& msgId, int32_t code, const std::string& text,
                                const std::string& what) {
    auto* engine = dynamic_cast<HSEngine*>(m_engine);
    if (engine) engine->setLoginInProgress(0);
    // The service's own refusal of the token (a lost connection, a time-out or a sign-out fail
    // the request with 503 or 504) is no failure of the sign-in: that goes on as first made,
    // and its outcome is what the user hears of. The answer came on the engine's thread.
    const bool refusedByService = code >= 400 && code <= 499;
    if (engine && m_secret == Secret::token && refusedByService &&
        engine->signInAgainAfterRefusedToken(code, text))
        return;
    onFailureWithType(msgId, code, text, what, hs::common::HS_ERROR_LOGIN);
}

} // namespace hs::engine
