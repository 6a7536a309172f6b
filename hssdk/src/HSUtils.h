// Static helpers shared by the engine, the account client and the event notifier: the build
// description, SHA-1 and AES-128-CBC for password handling, base64 through OpenSSL's filters,
// text conversions, the platform code and a URL splitter. No helper throws; a helper that fails
// logs and returns an empty text, which callers must treat as failure. Log tag [hssdk::HSUtils].
#pragma once

#include "HSError.h"

#include <cstdint>
#include <string>

namespace hs::engine {

enum _HS_PLATFORM : int {
    HS_PLATFORM_UNKNOWN = 0,
    HS_PLATFORM_WIN = 1,
    HS_PLATFORM_ANDROID = 2,
    HS_PLATFORM_OSX = 3,
    HS_PLATFORM_IOS = 4,
    HS_PLATFORM_AMLOGIC = 5,
    HS_PLATFORM_ALLWINNER = 6,
    HS_PLATFORM_TAVRIN = 7,
    HS_PLATFORM_OTHER = 8,
};

class HSUtils {
public:
    // "compile date: yy-mm-dd hh:mm:ss, branch: <branch>, commit: <40 hex digits>".
    static std::string getGit();

    // SHA-1 of the bytes as 40 lower-case hexadecimal digits.
    static std::string sha1(const std::string& text);
    // AES-128-CBC without padding: the text in 16-byte blocks, each copied up to a NUL into a
    // zeroed block, so the last block is completed with zeros. key: the first 16 of at most 64
    // characters; iv: at most 16 characters. Returns the raw cipher bytes, or what was produced
    // before a failure (logged). An empty text gives an empty result.
    static std::string aesEncode(const std::string& text, const std::string& key, const std::string& iv);
    // Standard base64 on one line. Empty on failure (an empty text fails); the input is not logged.
    static std::string base64Encode(const std::string& text);
    // The reverse; input that is not base64 yields whatever decodes, possibly nothing.
    static std::string base64Decode(const std::string& text);

    static std::string uint64ToString(uint64_t value);
    // A member's external id (the conference-side user or device id) as its photo data gives
    // it: the data itself when it is a number of 64 bits in plain decimal (ASCII digits, no
    // leading zero, so zero is "0" alone), else "0", the id of a member without one. The data
    // comes from the service, which may send anything.
    static std::string externalIdFrom(const std::string& photoData);
    static bool isExternalId(const std::string& text);
    static std::string toString(unsigned value);
    static std::string boolToString(bool flag);
    // "HSError[action: ..., code: ..., msg: ..., args: (a b )]"; the code printed as its
    // sign-extended unsigned 64-bit value.
    static std::string toString(const HSError& error);
    // The platform's name, "UNKNOWN" for a value outside the table.
    static std::string toString(_HS_PLATFORM platform);
    // HS_PLATFORM_OSX, the platform the chat service knows this client as.
    static _HS_PLATFORM getPlatform();
    // The JSON text with the string values of every "secret" and "token" member replaced by
    // "***", for log lines; other text is unchanged.
    static std::string maskSecrets(const std::string& text);
    // Logged and empty: nothing generates ids here.
    static std::string generateUUID();

    // 0 with schema, host (empty when absent) and the port's leading digits (0 when absent) set;
    // 1 when url does not parse, leaving the outputs untouched.
    static int parseUrl(const std::string& url, std::string& schema, std::string& host, int& port);
    // True when path is neither null nor empty and opens for reading.
    static bool fileExist(const char* path);
    // Copies the default (empty when null) into out; there is no property store. Returns 0.
    static int getProperty(const char* key, std::string& out, const char* defaultValue);
};

} // namespace hs::engine
