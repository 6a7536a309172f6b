// HTTPManager: libcurl easy transfers on the global queue, results posted to the main loop.
#include "app/core/HTTPManager.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/core/ServiceTrust.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace fs = std::filesystem;

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

constexpr long kConnectTimeoutSeconds = 15;

std::string valueText(const pf::Value& value) {
    if (const std::string* text = value.asString()) return *text;
    if (value.isInteger()) return std::to_string(*value.asInteger());
    if (auto real = value.asReal()) return std::to_string(*real);
    if (auto flag = value.asBool()) return *flag ? "1" : "0";
    return {};
}

std::string formEncode(const pf::Dictionary& params) {
    std::string encoded;
    for (const auto& [key, value] : params) {
        if (!encoded.empty()) encoded += '&';
        encoded += pf::percentEncode(key, pf::PercentSet::queryValue) + '=' +
                   pf::percentEncode(valueText(value), pf::PercentSet::queryValue);
    }
    return encoded;
}

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A reply body that may stop at `maxBytes` (0: no limit of its own).
struct CappedBody {
    std::string* body;
    std::int64_t maxBytes;
    bool over = false;
};

size_t appendCapped(char* data, size_t size, size_t count, void* user) {
    auto* capped = static_cast<CappedBody*>(user);
    const size_t bytes = size * count;
    if (capped->maxBytes > 0 && capped->body->size() + bytes > static_cast<std::uint64_t>(capped->maxBytes)) {
        capped->over = true;
        return 0; // libcurl ends the transfer with a write error
    }
    capped->body->append(data, bytes);
    return bytes;
}

size_t writeFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

// The file name of Content-Disposition's filename="..." when the reply suggests one.
size_t readHeader(char* data, size_t size, size_t count, void* user) {
    std::string line(data, size * count);
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind("content-disposition:", 0) == 0) {
        if (std::size_t at = lower.find("filename="); at != std::string::npos) {
            std::string name = line.substr(at + 9);
            while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == ';')) name.pop_back();
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
            *static_cast<std::string*>(user) = name;
        }
    }
    return size * count;
}

// Only the last component of a suggested name: a server cannot place the file elsewhere.
std::string lastPathComponent(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string safeFileName(std::string_view suggested) {
    std::string name = lastPathComponent(suggested.substr(0, suggested.find_first_of("?#")));
    // Checked again after decoding: "%2F" must not bring a folder back.
    if (auto decoded = pf::percentDecode(name)) name = lastPathComponent(*decoded);
    if (name == "." || name == "..") return {};
    return name;
}

// Adds the policy's authority files (`user`, a pf::web::TrustPolicy) to the system's roots that
// libcurl loaded into the connection's store.
CURLcode addTrustedFiles(CURL*, void* sslContext, void* user) noexcept {
    const auto* trust = static_cast<const pf::web::TrustPolicy*>(user);
    if (trust->caFiles.empty()) return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
    for (const fs::path& file : trust->caFiles) {
        if (X509_STORE_load_file(store, file.c_str()) != 1) {
            ERR_clear_error();
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    return CURLE_OK;
}

// Makes https requests of `curl` trust what `trust` (which must outlive the transfer) trusts;
// libcurl loads the system's roots itself.
void applyTrust(CURL* curl, const pf::web::TrustPolicy& trust) {
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addTrustedFiles);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &trust);
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

struct Progress {
    std::function<void(double)> callback;
    double lastReported = -1;
};

int reportProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* progress = static_cast<Progress*>(user);
    if (total <= 0 || !progress->callback) return 0;
    const double fraction = static_cast<double>(now) / static_cast<double>(total);
    if (fraction == progress->lastReported) return 0;
    progress->lastReported = fraction;
    pf::dispatchMain([callback = progress->callback, fraction] { callback(fraction); });
    return 0;
}

} // namespace

HTTPManager& HTTPManager::sharedInstance() {
    static HTTPManager* manager = new HTTPManager(); // lives as long as the process
    return *manager;
}

HTTPManager::HTTPManager() { curl_global_init(CURL_GLOBAL_DEFAULT); }

void HTTPManager::setCAFile(std::optional<fs::path> caFile) {
    ServiceTrust::setCAFile(std::move(caFile));
}

void HTTPManager::exchangeData(const std::string& url, const std::string& type,
                               const std::optional<pf::Dictionary>& params,
                               std::function<void(const pf::Value&)> success, std::function<void(long)> failure) {
    pf::dispatchGlobal([url, type, params, trust = ServiceTrust::policy(), success = std::move(success),
                        failure = std::move(failure)] {
        CurlHandle curl(curl_easy_init());
        applyTrust(curl.get(), trust);
        std::string body;
        std::string address = url;
        std::string form = params ? formEncode(*params) : std::string();
        const bool inQuery = type == "GET" || type == "HEAD" || type == "DELETE";
        if (inQuery && !form.empty()) address += (address.find('?') == std::string::npos ? "?" : "&") + form;
        curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, type.c_str());
        if (type == "HEAD") curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
        if (!inQuery) {
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
            curl_easy_setopt(curl.get(), CURLOPT_COPYPOSTFIELDS, form.c_str());
            curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, type.c_str());
        }
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendBody);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        const CURLcode result = curl_easy_perform(curl.get());
        long status = 0;
        if (result == CURLE_OK) curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 && status <= 299) {
            auto parsed = pf::Json::parse(body);
            pf::Value value = parsed ? std::move(*parsed) : pf::Value(pf::Array{});
            pf::dispatchMain([success, value] { if (success) success(value); });
        } else {
            pf::dispatchMain([failure, status] { if (failure) failure(status); });
        }
    });
}

void HTTPManager::downLoadFile(const std::string& url, std::function<void(const std::string&)> success,
                               std::function<void(long)> failure, std::function<void(double)> progress) {
    pf::dispatchGlobal([url, trust = ServiceTrust::policy(), success = std::move(success), failure = std::move(failure),
                        progress = std::move(progress)] {
        auto fail = [&failure] { pf::dispatchMain([failure] { if (failure) failure(0); }); };
        auto documents = pf::Paths::documents();
        if (!documents || !fs::is_directory(*documents)) return fail();
        // A fresh, unpredictable name (mode 0600) that no other program can have made for us.
        std::string pattern = (*documents / ".download-XXXXXX").string();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return fail();
        const fs::path partial = pattern;
        std::FILE* file = ::fdopen(fd, "wb");
        if (file == nullptr) {
            ::close(fd);
            std::error_code ec;
            fs::remove(partial, ec);
            return fail();
        }

        CurlHandle curl(curl_easy_init());
        applyTrust(curl.get(), trust);
        std::string suggested;
        Progress reporter{progress};
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeFile);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, file);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, readHeader);
        curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &suggested);
        curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, reportProgress);
        curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &reporter);
        curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        const CURLcode result = curl_easy_perform(curl.get());
        const bool written = std::fclose(file) == 0;
        std::error_code ec;
        const std::string name = safeFileName(suggested.empty() ? url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3) : suggested);
        const fs::path target = *documents / name;
        if (result != CURLE_OK || !written || name.empty() || fs::exists(target, ec)) {
            fs::remove(partial, ec);
            return fail();
        }
        fs::rename(partial, target, ec);
        if (ec) {
            fs::remove(partial, ec);
            return fail();
        }
        pf::dispatchMain([success, path = target.string()] { if (success) success(path); });
    });
}

void HTTPManager::rawRequest(const std::string& url, const std::string& method,
                             const std::vector<std::string>& headers, const std::string& body, long timeoutMs,
                             std::function<void(pf::Result<HTTPReply>)> completion, std::int64_t maxBytes) {
    pf::dispatchGlobal([url, method, headers, body, timeoutMs, maxBytes, trust = ServiceTrust::policy(),
                        completion = std::move(completion)] {
        auto finish = [&completion](pf::Result<HTTPReply> result) {
            pf::dispatchMain([completion, result = std::move(result)]() mutable {
                if (completion) completion(std::move(result));
            });
        };
        CurlHandle curl(curl_easy_init());
        if (!curl) return finish(pf::Error{ENOMEM, url + ": no HTTP transfer could be made"});
        HeaderList headerList;
        for (const std::string& header : headers) {
            curl_slist* grown = curl_slist_append(headerList.get(), header.c_str());
            if (grown == nullptr) return finish(pf::Error{ENOMEM, url + ": the request headers do not fit"});
            (void)headerList.release();
            headerList.reset(grown);
        }
        HTTPReply reply;
        CappedBody capped{&reply.body, maxBytes};
        char reason[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        // Only web addresses: a file:// or other scheme (also after a redirect) is refused.
        curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "HEAD") curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
        if (!body.empty()) {
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        }
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headerList.get());
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendCapped);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &capped);
        curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, reason);
        curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMs > 0 ? timeoutMs : 0L);
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        applyTrust(curl.get(), trust);
        const CURLcode result = curl_easy_perform(curl.get());
        if (capped.over)
            return finish(pf::Error{CURLE_FILESIZE_EXCEEDED, url + ": the reply is larger than " +
                                                                 std::to_string(maxBytes) + " bytes"});
        if (result != CURLE_OK) {
            std::string why = curl_easy_strerror(result);
            if (reason[0] != '\0') why += std::string(": ") + reason;
            return finish(pf::Error{static_cast<int>(result), url + ": " + why});
        }
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
        const char* type = nullptr;
        if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
            reply.contentType = type;
        finish(std::move(reply));
    });
}
