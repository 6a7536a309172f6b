// HTTPManager: the application's own HTTP exchanges (the update description, the installer
// download, raw requests for pictures and pages) on libcurl. Each request runs on a worker;
// every callback comes on the main run loop, and exactly one of success and failure (or one
// completion) is called per request. An https request trusts what ServiceTrust::policy() trusts:
// the system's certificate authorities plus the bundle's "rootca.pem", or the file given to
// setCAFile. Start on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

// The reply of a raw request: its status, its Content-Type (empty without one) and its bytes.
struct HTTPReply {
    long status = 0;
    std::string contentType;
    std::string body;
};

class HTTPManager {
public:
    static HTTPManager& sharedInstance();

    // `type` is the method ("GET", "POST", ...). `params` go in the query for GET, HEAD and
    // DELETE and in a form body otherwise. A 2xx reply is a success with its JSON value (an
    // empty list when the body is not JSON); anything else a failure with the status, or 0
    // when no reply arrived.
    void exchangeData(const std::string& url, const std::string& type, const std::optional<pf::Dictionary>& params,
                      std::function<void(const pf::Value&)> success, std::function<void(long status)> failure);

    // Downloads `url` into Documents under the last path component of the name the reply
    // suggests (else of the address); an existing file of that name is not replaced. Success
    // gives the saved path; every failure gives 0. Progress gives the fraction done.
    void downLoadFile(const std::string& url, std::function<void(const std::string& path)> success,
                      std::function<void(long status)> failure, std::function<void(double fraction)> progress);

    // Sends `method` to `url`, http or https only, with `headers` ("Name: value" each) and
    // `body` (sent when not empty), and ends it once it has taken `timeoutMs` in all (0: no
    // limit) or once its body would pass `maxBytes` (0: no limit). `completion` gets the reply
    // whatever its status, or an error saying why none came (a refused certificate, the time-out,
    // no connection, another scheme; CURLE_FILESIZE_EXCEEDED for a body over `maxBytes`).
    void rawRequest(const std::string& url, const std::string& method,
                    const std::vector<std::string>& headers, const std::string& body, long timeoutMs,
                    std::function<void(pf::Result<HTTPReply>)> completion, std::int64_t maxBytes = 0);

    // The authority file https requests trust besides the system's: `caFile`, or the bundle's
    // "rootca.pem" again after nothing (ServiceTrust::setCAFile: the service's web pages trust
    // the same). For requests started afterwards. Any thread.
    void setCAFile(std::optional<std::filesystem::path> caFile);

private:
    HTTPManager();
};
