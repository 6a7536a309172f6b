// HTTPTransfer: each hop is one libcurl easy transfer driven by a multi handle of its own, so that
// cancel() can wake the worker out of curl_multi_poll at once instead of within libcurl's
// one-second progress calls.
#include "app/core/HTTPTransfer.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <mutex>

// Named, not file-local: a member of HTTPTransfer::Hop holds it.
namespace httptransfer {
// Lets each Hop own its easy handle, so every return path out of perform() frees it, and only
// after runHop() has taken it out of its multi handle.
struct CurlEasyClose {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlEasyClose>;
} // namespace httptransfer

namespace {

struct CurlMultiClose {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using MultiHandle = std::unique_ptr<CURLM, CurlMultiClose>;

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

constexpr long kConnectTimeoutMs = 15'000;
constexpr int kPollMs = 1000; // only a ceiling: cancel() and socket activity wake the poll earlier

// Adds the policy's authority files (`user`, a pf::web::TrustPolicy) to the system's roots that
// libcurl loaded into the connection's store.
CURLcode addTrustedFiles(CURL*, void* sslContext, void* user) noexcept {
    // Runs inside libcurl's TLS set-up through a C call, so it reports trouble by its return code;
    // anything but CURLE_OK ends the connection attempt.
    const auto* trust = static_cast<const pf::web::TrustPolicy*>(user);
    if (trust->caFiles.empty()) return CURLE_OK;
    // The store still belongs to the SSL_CTX, so it is added to here and not freed.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
    for (const std::filesystem::path& file : trust->caFiles) {
        if (X509_STORE_load_file(store, file.c_str()) != 1) {
            // OpenSSL's error queue belongs to the thread; an entry left behind could be taken for
            // the failure of a later TLS call on this worker.
            ERR_clear_error();
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    return CURLE_OK;
}

pf::Error error(CURLcode code, const std::string& url, const std::string& why) {
    return pf::Error{static_cast<int>(code), url + ": " + why};
}

} // namespace

// One address of the request: what the callbacks need while libcurl runs it.
struct HTTPTransfer::Hop {
    // Both references point at perform()'s arguments, so a Hop must not outlive that call.
    // perform() fills the fields by position: a new or moved field has to be matched there.
    const Request& request;
    const Receiver& receiver;
    std::string url;
    std::string method;
    std::string body;
    bool sendsBody = false;
    long timeoutMs = 0; // what is left of the request's time
    httptransfer::CurlHandle easy;
    // Counts from zero for each hop, so a redirect's own body takes nothing from the limit of the
    // address after it.
    std::int64_t received = 0;
    bool tooLarge = false;
    std::string location; // a redirect's target; empty when the reply is no redirect

    // Returning any number other than the bytes offered makes libcurl stop with a write error.
    // Exceptions are caught because they must not unwind through libcurl's C frames.
    static size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
        auto* hop = static_cast<Hop*>(user);
        const std::size_t bytes = size * count;
        hop->received += static_cast<std::int64_t>(bytes);
        // A body of exactly maxBytes still passes: with a limit of 100, a total of 100 is
        // delivered, while the piece that brings it to 101 is not handed on.
        if (hop->received > hop->request.maxBytes) {
            hop->tooLarge = true;
            return 0; // ends the transfer as a write error
        }
        try {
            if (hop->receiver.receive && !hop->receiver.receive(data, bytes)) return 0;
        } catch (...) {
            return 0;
        }
        return bytes;
    }

    // libcurl passes the expected total before the amount received, and the receiver takes them
    // the other way round. The result is 0 even when the receiver throws, since a non-zero value
    // would abort the transfer.
    static int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) noexcept {
        auto* hop = static_cast<Hop*>(user);
        if (!hop->receiver.progress) return 0;
        long status = 0;
        curl_easy_getinfo(hop->easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299) return 0; // a redirect's or an error page's bytes
        try {
            hop->receiver.progress(now, total);
        } catch (...) {
        }
        return 0;
    }
};

std::shared_ptr<HTTPTransfer> HTTPTransfer::create() {
    return std::shared_ptr<HTTPTransfer>(new HTTPTransfer());
}

// The flag is never cleared, so a cancel that comes before perform() still stops it. Waking under
// the mutex keeps runHop() from destroying the multi handle in the middle of the call.
void HTTPTransfer::cancel() {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_multi) curl_multi_wakeup(static_cast<CURLM*>(m_multi));
}

bool HTTPTransfer::isCancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

HTTPTransfer::Outcome HTTPTransfer::perform(const Request& request, const Receiver& receiver) {
    // Once per process, by the first transfer, on its worker thread rather than the start-up's
    // main thread (this libcurl's global set-up is thread-safe).
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    using Clock = std::chrono::steady_clock;
    // One deadline for all hops: with 60,000 ms in all and a first hop that took 20,000, the
    // second gets 40,000.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(request.timeoutMs);
    std::string url = request.url;
    std::string method = request.method;
    std::string body = request.body;
    bool sendsBody = request.sendsBody || !body.empty();
    for (int redirects = 0;; ++redirects) {
        if (isCancelled()) return error(CURLE_ABORTED_BY_CALLBACK, url, "cancelled");
        if (request.mayFetch && !request.mayFetch(url))
            return error(CURLE_REMOTE_ACCESS_DENIED, url,
                         redirects == 0 ? "not an address this request may fetch"
                                        : "a redirect of " + request.url + " to an address it may not fetch");
        // A redirect's own body went through the same `receive`, so it has to be dropped before
        // the next address adds its bytes.
        if (redirects > 0 && receiver.restart && !receiver.restart())
            return error(CURLE_WRITE_ERROR, url, "what the previous address sent could not be dropped");
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // Zero must stop here as well: libcurl reads a time-out of 0 as no limit.
        if (left <= 0)
            return error(CURLE_OPERATION_TIMEDOUT, request.url,
                         "Timeout was reached (" + std::to_string(request.timeoutMs) + " ms in all)");
        Hop hop{request,
                receiver,
                url,
                method,
                body,
                sendsBody,
                static_cast<long>(left),
                httptransfer::CurlHandle(curl_easy_init()),
                0,
                false,
                {}};
        if (!hop.easy) return error(CURLE_OUT_OF_MEMORY, url, "no HTTP transfer could be made");
        Outcome reply = runHop(hop);
        if (!reply) return reply;
        const long status = reply.value().status;
        // A 3xx without a target, such as a 304, is handed back as the final reply.
        if (status < 300 || status > 399 || hop.location.empty()) return reply;
        // With maxRedirects 5, redirects 0 to 5 allow six addresses; a redirect from the sixth
        // fails here.
        if (redirects == request.maxRedirects)
            return error(CURLE_TOO_MANY_REDIRECTS, request.url,
                         "more than " + std::to_string(request.maxRedirects) + " redirects");
        // As browsers do: a 303, and a 301 or 302 after a POST, continue with a GET.
        if (status == 303 || ((status == 301 || status == 302) && method == "POST")) {
            method = "GET";
            body.clear();
            sendsBody = false;
        }
        // A 307 or 308 arrives here with method and body untouched, so a POST is sent again in
        // full to the new address.
        url = hop.location;
    }
}

HTTPTransfer::Outcome HTTPTransfer::runHop(Hop& hop) {
    CURL* easy = hop.easy.get();
    HeaderList headers;
    for (const std::string& header : hop.request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
        if (grown == nullptr) return error(CURLE_OUT_OF_MEMORY, hop.url, "the request headers do not fit");
        (void)headers.release();
        // Appending to a non-empty list returns the same head, so the old pointer is released
        // first; a plain reset would free the list just grown. When the append fails, `headers`
        // still owns the earlier entries.
        headers.reset(grown);
    }
    char reason[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_URL, hop.url.c_str());
    // Only web addresses; redirects are followed here, one checked hop at a time.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    // CURLOPT_CUSTOMREQUEST changes only the word sent; without NOBODY libcurl would wait for a
    // body that a HEAD reply never has.
    if (hop.method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (hop.sendsBody) {
        // The size has to be set before COPYPOSTFIELDS, which copies that many bytes; otherwise a
        // body would be cut at its first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(hop.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, hop.body.c_str());
    }
    // libcurl keeps the pointer and does not copy the list, so `headers` has to live until the
    // transfer is over.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Hop::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Hop::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &hop);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, reason);
    // Keeps libcurl from using signals for time-outs, which would be unsuitable on a worker
    // thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, hop.timeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, hop.timeoutMs);
    if (hop.request.stallTimeoutMs > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // libcurl counts this in whole seconds, so the value is rounded up: 1,500 ms becomes 2.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, (hop.request.stallTimeoutMs + 999) / 1000));
    }
    // Refuses a reply whose announced length is too large before its body arrives; onBody()
    // catches those that announce none.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(hop.request.maxBytes));
    if (hop.request.httpErrorFails) curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, addTrustedFiles);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &hop.request.trust);

    MultiHandle multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return error(CURLE_OUT_OF_MEMORY, hop.url, "no HTTP transfer could be made");
    {
        // From here cancel() can wake the poll. A cancel that came earlier has set the flag, which
        // the loop tests before its first step.
        std::lock_guard lock(m_mutex);
        m_multi = multi.get();
    }
    CURLcode result = CURLE_OK;
    std::string multiFailure;
    for (bool done = false; !done && !isCancelled();) {
        int running = 0;
        CURLMcode code = curl_multi_perform(multi.get(), &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            result = message->data.result;
            done = true;
        }
        // A wake-up sent just before the poll is not lost: libcurl remembers it and the poll
        // returns at once.
        if (code == CURLM_OK && !done && running > 0)
            code = curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
        if (code != CURLM_OK) {
            multiFailure = curl_multi_strerror(code);
            break;
        }
        done = done || running == 0;
    }
    {
        std::lock_guard lock(m_mutex);
        m_multi = nullptr; // cancel() no longer wakes it: it is about to go
    }
    // The easy handle leaves the multi before that is destroyed, and stays alive in the Hop for
    // the queries below.
    curl_multi_remove_handle(multi.get(), easy);
    multi.reset();

    // Tested first because a cancelled loop leaves `result` at CURLE_OK, which would otherwise
    // pass for a reply.
    if (isCancelled()) return error(CURLE_ABORTED_BY_CALLBACK, hop.url, "cancelled");
    if (!multiFailure.empty()) return error(CURLE_RECV_ERROR, hop.url, multiFailure);
    // onBody()'s refusal reaches here as a plain write error; the flag tells it from a receiver
    // that failed.
    if (hop.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return error(CURLE_FILESIZE_EXCEEDED, hop.url,
                     "the reply is larger than " + std::to_string(hop.request.maxBytes) + " bytes");
    if (result != CURLE_OK) {
        std::string why = curl_easy_strerror(result);
        if (reason[0] != '\0') why += std::string(": ") + reason;
        return error(result, hop.url, why);
    }
    Reply reply;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
    const char* type = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
        reply.contentType = type;
    const char* location = nullptr;
    // Although it follows nothing itself, libcurl gives the target as a full address, with a
    // relative Location already resolved. The string belongs to the easy handle, hence the copy.
    if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
        hop.location = location;
    return reply;
}
