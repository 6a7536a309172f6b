// HTTPManager: the application's own HTTP exchanges (the update description and the installer
// download) on libcurl. Each request runs on a worker; every callback comes on the main run
// loop, and exactly one of success and failure is called per request. Start on any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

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

private:
    HTTPManager();
};
