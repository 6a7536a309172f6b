// The engine manager's life cycle, settings, handler registration, sign-in and sign-out.
#include "HSEngineManager.h"

#include "HSEngine.h"
#include "HSError.h"
#include "HSLog.h"
#include "HSMEMStorage.h"
#include "HSSqlite.h"
#include "HSWebsocketClient.h"
#include "IHSEventHandler.h"

#include <algorithm>

namespace hs::engine {

// Ties together the websocket client, the engine that borrows it and the chat history database.
// The constructor connects the history to the engine's in-memory store through callbacks, so
// topics resume from what the database holds. Each sign-in opens the history before the engine
// connects and posts any history trouble as an error event instead of failing; sign-out stops the
// engine first and then closes the history. Handler lists are guarded by the manager's mutex and
// handed out as copies. Most other calls go straight to the engine.
HSEngineManager::HSEngineManager()
    : m_client(std::make_unique<HSWebsocketClient>()), m_engine(std::make_unique<HSEngine>(m_client.get())),
      m_sqlite(std::make_unique<HSSqlite>(static_cast<HSSqliteOwner*>(this))) {
    // Only the manager is registered with the engine here; handlers given to registerEventHandler
    // go into the manager's own list instead.
    m_engine->registerEventHandler(this);
    // What a topic holds is what its history holds: a subscription asks for what came after it.
    // The engine, and its store with it, goes before the history.
    if (auto* store = dynamic_cast<HSMEMStorage*>(m_engine->getStorage())) {
        // The callback holds a bare pointer to the history. That holds up because the destructor
        // destroys the engine, and the store with it, before the history.
        store->setRangeSource([history = m_sqlite.get()](const std::string& topic) {
            return history->im_get_seq_range(topic);
        });
        // Needs the manager itself, not just the history: a positive answer also makes m_delivered
        // forget the topic before the store gets the number. Zero or less leaves that record as it
        // was.
        store->setRestartSource([this](const std::string& topic, const std::string& created, int32_t newest) {
            const int32_t from = m_sqlite->im_note_topic_created(topic, created, newest);
            if (from > 0) m_delivered.forget(topic);
            return from;
        });
        store->setResumeSource([history = m_sqlite.get()](const std::string& topic) {
            return history->im_get_resume_point(topic);
        });
        // Here the store hands its progress to the history and gets no answer back.
        store->setMarkSink([history = m_sqlite.get()](const std::string& topic, int32_t reached, bool owing) {
            history->im_queue_catch_up(topic, reached, owing);
        });
    }
}

// The order matters throughout. onHistoryWriteFailed uses m_engine, which is null after its reset,
// so all writing must be finished by then; the store's callbacks use the history, so it must
// outlast the engine.
HSEngineManager::~HSEngineManager() {
    m_engine->unregisterEventHandler(this);
    // The member lists still queued report their renames through the engine: written first.
    m_sqlite->im_flush_member_lists();
    // Closed while the engine lives: the last writes may fail, and their report goes through it.
    if (m_sqlite->isOpen()) m_sqlite->im_sqlite_close();
    // The engine stops its workers as it goes: no event reaches this object afterwards.
    m_engine.reset();
    // Reset by hand because the history keeps a pointer to this object as its owner: it goes while
    // the manager's other members still exist.
    m_sqlite.reset();
}

// The result is the engine's alone, 0 on start-up and 1 when already initialised; the history is
// given the directory in both cases.
int HSEngineManager::initialize(const char* directory, const char* configName) {
    const int result = m_engine->initialize(directory, configName);
    m_sqlite->im_storage_init(orEmpty(directory));
    return result;
}

// Stops the engine only. The history stays as it is until logout or the destructor closes it. As
// with the engine's own release, not from the engine's thread.
int HSEngineManager::release() {
    return m_engine->release();
}

int HSEngineManager::setRootCA(const char* path) {
    return m_engine->setRootCA(path);
}

void HSEngineManager::setLog(_HS_LOG_LEVEL level, const char* directory, const char* prefix,
                             uint32_t maxFileSize) {
    m_engine->setLog(level, directory, prefix, maxFileSize);
}

int HSEngineManager::setConsoleLog(_HS_LOG_LEVEL level) {
    return m_engine->setConsoleLog(level);
}

int HSEngineManager::enableLog(bool flag) {
    m_engine->enableLog(flag);
    return 0;
}

std::string HSEngineManager::compressLog() {
    return m_engine->compressLog();
}

int HSEngineManager::enableSecure(bool flag) {
    return m_engine->enableSecure(flag);
}

// The pointer is not owned, so a handler must be unregistered before it is destroyed. Null is
// ignored. A handler added twice is listed twice, and one unregister call removes both entries.
int HSEngineManager::registerEventHandler(IHSEventHandler* handler) {
    hs_message(kTag, "%s(): %p", "registerEventHandler", static_cast<void*>(handler));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handler) m_event_handlers.push_back(handler);
    return 0;
}

// Null removes every handler. The change shows in the next copy that eventHandlers() gives; a copy
// taken earlier still lists the handler.
int HSEngineManager::unregisterEventHandler(IHSEventHandler* handler) {
    hs_message(kTag, "%s: %p", "unregisterEventHandler", static_cast<void*>(handler));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handler)
        std::erase(m_event_handlers, handler);
    else
        m_event_handlers.clear();
    return 0;
}

int HSEngineManager::registerWBEventHandler(IHSWBEventHandler* handler) {
    hs_message(kTag, "%s: %p", "registerWBEventHandler", static_cast<void*>(handler));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handler) m_wbevent_handlers.push_back(handler);
    return 0;
}

// Null clears the whiteboard handlers only; the event handlers are a separate list.
int HSEngineManager::unregisterWBEventHandler(IHSWBEventHandler* handler) {
    hs_message(kTag, "%s: %p", "unregisterWBEventHandler", static_cast<void*>(handler));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (handler)
        std::erase(m_wbevent_handlers, handler);
    else
        m_wbevent_handlers.clear();
    return 0;
}

// Returns a copy so that the caller can run the handlers with m_mutex free: a handler may then
// register or unregister from inside its own callback without blocking on that mutex.
std::vector<IHSEventHandler*> HSEngineManager::eventHandlers() {
    HSLog::flushThreadLines(); // the handlers are called next: our lines before what they see
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_event_handlers;
}

std::vector<IHSWBEventHandler*> HSEngineManager::whiteboardHandlers() {
    HSLog::flushThreadLines();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wbevent_handlers;
}

std::string HSEngineManager::currentGroupId() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_groupId;
}

int HSEngineManager::login(const char* host, int port, const char* scheme, const char* userName,
                           const char* secret) {
    // A named sign-in receives and sends messages like an anonymous one: without the history
    // database every one of them would be lost.
    const std::string historyFailure = openHistory();
    // The history is opened before this call, since messages may arrive as soon as the connection
    // is up. A failed opening does not prevent the sign-in: the result is the engine's, for
    // example -1 when it is not disconnected.
    const int result = m_engine->login(host, port, scheme, userName, secret);
    reportHistory(historyFailure);
    return result;
}

int HSEngineManager::anonymousLogin(const char* host, int port, const char* displayName,
                                    const char* externalInfo) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Null and empty both become "0" in the manager's copy only; the engine is passed the
        // caller's own value through orEmpty, not this "0".
        m_externalInfo = externalInfo && *externalInfo ? externalInfo : "0";
    }
    const std::string historyFailure = openHistory();
    hs_message(kTag, "%s: %s", "anonymousLogin", orEmpty(displayName));
    const int result = m_engine->anonymous_login(host, port, displayName, orEmpty(externalInfo));
    reportHistory(historyFailure);
    return result;
}

int HSEngineManager::anonymousLoginWithGroupID(const char* host, int port, const char* displayName,
                                               const char* externalInfo, _LOGIN_USER_TYPE loginType,
                                               const char* groupId) {
    // Refused before anything changes: the stored information stays, the history is not opened and
    // no event is posted. The caller learns of it only from the result 1.
    if (!externalInfo || !*externalInfo) {
        hs_error(kTag, "%s: refused: no external information", "anonymousLoginWithGroupID");
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_externalInfo = externalInfo;
    }
    const std::string historyFailure = openHistory();
    hs_message(kTag, "%s: %s", "anonymousLoginWithGroupID", orEmpty(displayName));
    // A login type other than the two below keeps ANON_USER_ZRT, and for that kind the engine's
    // sendAcc leaves the group id out of the request.
    _ANON_USER_TYPE kind = ANON_USER_ZRT;
    if (loginType == LOGIN_USER_TYPE_USER_ID) kind = ANON_USER_UID;
    if (loginType == LOGIN_USER_TYPE_DEVICE_ID) kind = ANON_USER_DEVICEID;
    const int result =
        m_engine->anonymous_login(host, port, displayName, externalInfo, kind, orEmpty(groupId));
    reportHistory(historyFailure);
    return result;
}

// A false from im_sqlite_open is not yet a failure, as it also covers a database already open;
// only a non-empty text is. Callers hold that text until the engine's sign-in call has returned,
// then give it to reportHistory.
std::string HSEngineManager::openHistory() {
    if (m_sqlite->im_sqlite_open()) return {};
    const std::string failure = m_sqlite->lastOpenFailure(); // "" when it was open already
    if (!failure.empty())
        hs_error(kTag, "%s: the chat history cannot be opened: %s", "openHistory", failure.c_str());
    return failure;
}

// The two reports are independent. A damaged history replaced by a new one gives only the
// kept-aside event, with its path as the sole entry of args; if opening failed as well, a second
// event follows.
void HSEngineManager::reportHistory(const std::string& failure) {
    if (const std::string aside = m_sqlite->takeKeptAside(); !aside.empty())
        postHistoryError(hs::common::HS_ERROR_HISTORY_KEPT_ASIDE, "history kept aside",
                         "an earlier chat history was damaged and is kept as " + aside +
                             "; a new one was started",
                         {aside});
    if (failure.empty()) return;
    postHistoryError(hs::common::HS_ERROR_HISTORY, "history unavailable",
                     "the chat history cannot be opened, so no message is kept: " + failure);
}

// Shares its type and reason with a failed opening, so only the message text tells the two apart.
void HSEngineManager::onHistoryWriteFailed(const std::string& why) {
    hs_error(kTag, "%s: the chat history cannot be written: %s", "onHistoryWriteFailed", why.c_str());
    postHistoryError(hs::common::HS_ERROR_HISTORY, "history unavailable",
                     "the chat history cannot be written, so messages are not kept: " + why);
}

// Goes through the engine's postMsg, so handlers hear of it on the library's event thread,
// whichever thread found the trouble.
void HSEngineManager::postHistoryError(hs::common::_HS_ERROR_TYPE type, const char* reason, std::string msg,
                                       std::vector<std::string> args) {
    HSError error;
    error.type = type;
    error.reason = reason;
    error.msg = std::move(msg);
    error.args = std::move(args);
    m_engine->postMsg(HS_MSG_NOTIFIER_ERROR_INFO, std::make_shared<HSEventErrorInfo>(std::move(error)));
}

// The engine signs out while the history is still open, and only then is the database closed.
// Because the engine's logout must not run on its own thread, an event handler must not call this
// directly.
void HSEngineManager::logout() {
    m_engine->logout();
    m_sqlite->im_sqlite_close();
    m_delivered.clear(); // the next sign-in's history decides afresh what it has shown
    m_unsent.clear();    // and what is left to send
}

// Unlike the sign-in calls, this does not open the history.
int HSEngineManager::connect(const char* host, const char* path, int port) {
    return m_engine->connect(host, path, port);
}

// The engine's reconnect returns nothing, so 0 says only that the request was passed on.
int HSEngineManager::reconnect() {
    m_engine->reconnect();
    return 0;
}

} // namespace hs::engine
