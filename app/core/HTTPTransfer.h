// HTTPTransfer: one HTTP request on libcurl for HTTPManager, run on the calling (worker) thread and
// stoppable from any other: a total time-out over all its hops, redirects followed one hop at a
// time so that each address can be checked and their number limited, http and https only, a
// limit on the bytes received, and cancel() that ends it at once even while the server is
// silent. Internal to app/core.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/web/ServerTrust.h"

class HTTPTransfer {
public:
    struct Request {
        std::string url;
        std::string method = "GET";
        std::vector<std::string> headers; // "Name: value" each
        std::string body;                 // sent when not empty, or when sendsBody
        bool sendsBody = false;           // an empty body is sent too (a form of no fields)
        long timeoutMs = 0;               // all hops together; must be > 0
        long stallTimeoutMs = 0;          // fails when nothing arrives this long; 0: no such limit
        int maxRedirects = 0;
        std::int64_t maxBytes = 0;                        // of the last hop's body; must be > 0
        std::function<bool(const std::string&)> mayFetch; // the address and each redirect; null: any
        pf::web::TrustPolicy trust;
        bool httpErrorFails = false; // a status of 400 or more is an error rather than a reply
    };
    struct Reply {
        long status = 0;
        std::string contentType; // empty without one
    };
    // Where the bytes go: `receive` takes each piece of the last hop's body (false stops the
    // transfer as a write failure); `restart` empties what was received before a new hop;
    // `progress` gets (received, expected) while a 2xx body arrives, expected 0 when unknown.
    struct Receiver {
        std::function<bool(const char* data, std::size_t size)> receive;
        std::function<bool()> restart;
        std::function<void(std::int64_t received, std::int64_t expected)> progress;
    };

    // Errors carry libcurl's code and say why in words: CURLE_ABORTED_BY_CALLBACK for a cancel,
    // CURLE_OPERATION_TIMEDOUT for the time-outs, CURLE_TOO_MANY_REDIRECTS, CURLE_REMOTE_ACCESS_DENIED
    // for an address `mayFetch` refused, CURLE_FILESIZE_EXCEEDED for a body over maxBytes.
    using Outcome = pf::Result<Reply>;

    static std::shared_ptr<HTTPTransfer> create();

    // Runs the request to its end; the worker thread that calls it is busy until then. Once.
    Outcome perform(const Request& request, const Receiver& receiver);
    // Ends a running perform() at once, or the next one before it starts. Any thread, any time.
    void cancel();
    bool isCancelled() const;

private:
    HTTPTransfer() = default;
    struct Hop;
    Outcome runHop(Hop& hop);

    mutable std::mutex m_mutex; // guards the two fields below
    bool m_cancelled = false;
    void* m_multi = nullptr; // the running CURLM, woken by cancel(); owned by perform()
};
