// HTTPManager: the application's own HTTP exchanges (the update description, the installer
// download, raw requests for pictures and pages) on libcurl. Each request runs on a worker of
// the global pool; every callback comes on the main run loop, and exactly one of success and
// failure (or one completion) is called per request. Every request has a total time-out, follows
// at most a few redirects (http and https only), receives at most so many bytes (HTTPLimits) and
// can be cancelled; the process's exit interrupts a request still running, so quitting never
// waits on the network. An https request trusts what ServiceTrust::policy() trusts: the system's
// certificate authorities plus the bundle's "rootca.pem", or the file given to setCAFile. Start
// on any thread.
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

// What identifies a request for HTTPManager::cancel; 0 is never one.
using HTTPRequestId = std::uint64_t;

// The limits of every request, for requests started after they are set. A server that is silent,
// slow, sends without end or redirects without end holds no request, worker or quit for longer.
struct HTTPLimits {
    long requestTimeoutMs = 60'000;          // exchangeData, and rawRequest when given no time-out
    long downloadTimeoutMs = 2 * 3'600'000;  // a whole download, installer packages included
    long downloadStallMs = 60'000;           // a download that receives nothing for this long fails
    int maxRedirects = 5;                    // hops after the first address
    std::int64_t maxReplyBytes = 32 << 20;   // a reply kept in memory
    std::int64_t maxDownloadBytes = 1 << 30; // a downloaded file
};

// What a finished download does with a file of its name that is already there.
enum class ExistingFile {
    keep,    // the download fails and the file stays as it was
    replace, // the finished download is renamed over it; a failed one leaves it as it was
};

// Where a download is saved and what it may fetch.
struct HTTPDownload {
    std::string fileName; // in Documents under this plain name
    // Asked for the address and for every redirect's target before it is fetched; null: any
    // http or https address.
    std::function<bool(const std::string& url)> mayFetch;
    ExistingFile existing = ExistingFile::keep;
};

class HTTPManager {
public:
    static HTTPManager& sharedInstance();

    // `type` is the method ("GET", "POST", ...). `params` go in the query for GET, HEAD and
    // DELETE and in a form body otherwise. A 2xx reply is a success with its JSON value (an
    // empty list when the body is not JSON); anything else a failure with the status, or 0
    // when no reply arrived (also a cancel, the time-out, a reply over maxReplyBytes).
    HTTPRequestId exchangeData(const std::string& url, const std::string& type,
                               const std::optional<pf::Dictionary>& params,
                               std::function<void(const pf::Value&)> success,
                               std::function<void(long status)> failure);

    // Downloads `url` into Documents under `target.fileName`: the server names nothing on disk.
    // The bytes go to a private partial file first, which takes the name only once the download
    // is whole, so that name never holds half a file. An existing file of that name is kept
    // (the download fails) or replaced, as `target.existing` says; a folder there is never
    // replaced. Success gives the saved path; every failure (a refused address, an HTTP error,
    // over maxDownloadBytes, a cancel) gives 0 and a log line. Progress gives the fraction done.
    // Before it starts, the partial files of downloads a kill or a power loss cut off are removed
    // from Documents: only files of that private name that no running download holds.
    HTTPRequestId downLoadFile(const std::string& url, HTTPDownload target,
                               std::function<void(const std::string& path)> success,
                               std::function<void(long status)> failure,
                               std::function<void(double fraction)> progress);

    // Sends `method` to `url`, http or https only, with `headers` ("Name: value" each) and
    // `body` (sent when not empty), and ends it once it has taken `timeoutMs` in all (0: the
    // limits' requestTimeoutMs) or once its body would pass `maxBytes` (0: the limits'
    // maxReplyBytes; CURLE_FILESIZE_EXCEEDED then). `completion` gets the reply whatever its status, or an error
    // saying why none came (a refused certificate, the time-out, no connection, another scheme,
    // a cancel; its code is libcurl's).
    HTTPRequestId rawRequest(const std::string& url, const std::string& method,
                             const std::vector<std::string>& headers, const std::string& body, long timeoutMs,
                             std::function<void(pf::Result<HTTPReply>)> completion,
                             std::int64_t maxBytes = 0);

    // Ends the request at once, even while its server is silent; its failure (0, or an error)
    // still comes on the main loop. Nothing for a request that has ended. Any thread.
    void cancel(HTTPRequestId request);

    // The authority file https requests trust besides the system's: `caFile`, or the bundle's
    // "rootca.pem" again after nothing (ServiceTrust::setCAFile: the service's web pages trust
    // the same). For requests started afterwards. Any thread.
    void setCAFile(std::optional<std::filesystem::path> caFile);

    static HTTPLimits limits();
    static void setLimits(const HTTPLimits& limits); // tests; any thread

private:
    HTTPManager();
};
