// The engine's settings: logging, secure connections, the password encoder and the account
// client's part (display name, sign-in information).
#include "HSEngine.h"

#include "HSLog.h"
#include "HSSettings.h"
#include "HSUtils.h"
#include "HSWebsocketClient.h"
#include "Portability.h"

namespace hs::engine {

namespace {

// The logging level of a _HS_LOG_LEVEL.
int logLevel(int level) {
    // Levels 0 to 4 each have their own value; any other level, a negative one included, gets 4,
    // the same as level 1.
    switch (level) {
    case 0:
        return 1;
    case 1:
        return 4;
    case 2:
        return 8;
    case 3:
        return 16;
    case 4:
        return 32;
    default:
        return 4;
    }
}

} // namespace

void HSEngine::setLog(int level, const char* path, const char* prefix, uint32_t maxFileSize) {
    HSLog::set_log_level(logLevel(level));
    // Both bounds are exclusive: 0x100000 (1048576) itself is refused and 0x100001 accepted, and
    // the largest size taken is 0x1FFFFFFF, which still fits the int32_t below. Anything else, 0
    // included, falls back to kDefaultLogFileSize instead of failing the call.
    const bool sizeAccepted = maxFileSize > 0x100000u && maxFileSize < 0x20000000u;
    HSLog::set_log_collection_max_file_size(
        static_cast<int32_t>(sizeAccepted ? maxFileSize : kDefaultLogFileSize));
    // A null path or prefix leaves the one set earlier in place.
    if (path) HSLog::set_log_collection_path(path);
    if (prefix) HSLog::set_log_collection_prefix(prefix);
    m_logConfigured.store(true);
    // The line shows the size the caller asked for, even when the default was used in its place.
    hs_message("%s: level: %d, log_path: %s, log_file_name: %s, max_file_size: %d", "setLog", level,
               path ? path : "NULL", prefix ? prefix : "NULL", static_cast<int>(maxFileSize));
}

int HSEngine::setConsoleLog(int level) {
    hs_message("%s: level: %d", "setConsoleLog", level);
    HSLog::set_console_log_level(logLevel(level));
    return 0;
}

void HSEngine::enableLog(bool flag) {
    // Written before the switch, so the line itself still falls under the setting in force until
    // now.
    hs_message("%s: %d", "enableLog", flag ? 1 : 0);
    HSLog::enable_log_collection(flag ? HS_LOG_COLLECTION_ENABLED : HS_LOG_COLLECTION_DISABLED);
}

std::string HSEngine::compressLog() {
    char* packed = HSLog::compress_log_collection();
    // The text is copied before the buffer is released; a null result becomes an empty string,
    // since a std::string must not be built from null.
    std::string result = packed ? packed : "";
    hs_free(packed);
    hs_message("%s: %s", "compressLog", result.c_str());
    return result;
}

int HSEngine::setRootCA(const char* path) {
    hs_message("%s: path: %s", "setRootCA", path ? path : "NULL");
    const int code = checkCore();
    if (code != 0) {
        hs_warning("%s: checkCore: %d", "setRootCA", code);
        return code;
    }
    HSScopedLock lock(m_engineMutex);
    // hs_file_exist() answers 0 for a file that is there. The check only chooses the log line: a
    // missing or null path is still handed to the client below.
    if (path && hs_file_exist(path) == 0)
        hs_message("%s: rootca is existed: %s", "setRootCA", path);
    else
        hs_message("%s: rootca is not existed: %s", "setRootCA", path ? path : "NULL");
    m_client->enableSecure(true);
    m_client->setRootCA(path);
    return 0;
}

int HSEngine::enableSecure(bool flag) {
    hs_message("%s: %d", "enableSecure", flag ? 1 : 0);
    const int code = checkCore();
    if (code != 0) {
        hs_warning("%s: checkCore: %d", "enableSecure", code);
        return code;
    }
    // The account login and the websocket client are switched under one lock, so another holder of
    // m_engineMutex does not see them disagree.
    HSScopedLock lock(m_engineMutex);
    m_loginManager.enableSSL(flag);
    m_client->enableSecure(flag);
    return 0;
}

std::string HSEngine::encryptPassword(int type, const std::string& password) {
    if (type == 1)
        return HSUtils::base64Encode(
            HSUtils::aesEncode(password, HSSettings::passwordAesKey(), HSSettings::passwordAesIv()));
    return HSUtils::sha1(password);
}

std::string HSEngine::getDisplayName() {
    HSScopedLock lock(m_engineMutex);
    // A name held by the engine itself wins; the login manager is asked only after a sign-in of
    // kind HSLoginTypeLogin, and with m_engineMutex already held. Otherwise the name is empty.
    if (!m_displayName.empty()) return m_displayName;
    if (m_accountLoginKind.load() == HSLoginTypeLogin) return m_loginManager.getDisplayNameLocked();
    return {};
}

int HSEngine::clearLogin(const char* caller) {
    hs_message("%s: call %s", caller ? caller : "", "clearLogin");
    if (m_loginManager.getState() != HSLoginStateNone) m_loginManager.clearLogin();
    // Reset even when the login manager had nothing to clear, so getDisplayName() stops asking it
    // for a name.
    m_accountLoginKind.store(0);
    return 0;
}

void HSEngine::doRegister() {
    (void)m_loginManager.getLoginInfo();
}

} // namespace hs::engine
