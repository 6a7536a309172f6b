// HTTPManager: each request is an HTTPTransfer on the global pool, registered under its id while it
// runs so cancel() can reach it, and interrupted when the process exits; results are posted to
// the main loop.
#include "app/core/HTTPManager.h"

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "app/core/DDlogWrapper.h"
#include "app/core/HTTPTransfer.h"
#include "app/core/ServiceTrust.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ProcessGlobal.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace fs = std::filesystem;

namespace {

// The requests that run, by id, and the limits for new ones.
struct Requests {
    std::mutex mutex; // guards the fields below
    HTTPRequestId next = 1;
    std::map<HTTPRequestId, std::shared_ptr<HTTPTransfer>> running;
    HTTPLimits limits;
};

Requests& requests() {
    // Never destroyed: workers may still use it while the process exits. A reset gives new
    // requests the default limits; those that run keep theirs and their ids.
    static const pf::ProcessGlobal<Requests> shared(pf::ResetStage::values, "HTTP limits",
                                                    [](Requests& made) {
                                                        std::lock_guard lock(made.mutex);
                                                        made.limits = HTTPLimits{};
                                                    });
    return *shared;
}

// One request's transfer, and whether anyone still waits for its outcome: nobody does once the
// process exits, so an interrupted request posts nothing to a main loop that is going away.
struct Running {
    std::shared_ptr<HTTPTransfer> transfer = HTTPTransfer::create();
    std::atomic<bool> abandoned{false};
};

// Runs `work` with a new registered transfer on the global pool; the id to cancel it with.
HTTPRequestId start(std::function<void(Running&)> work) {
    auto running = std::make_shared<Running>();
    HTTPRequestId id = 0;
    {
        std::lock_guard lock(requests().mutex);
        id = requests().next++;
        requests().running[id] = running->transfer;
    }
    pf::dispatchGlobal(
        [id, running, work = std::move(work)] {
            work(*running);
            // The transfer left OpenSSL state on this worker (its error queue, random generators;
            // the first one also set OpenSSL up here). Freed now, while OpenSSL is surely still
            // set up: the worker itself ends only at exit, and by then OpenSSL's own exit-time
            // clean-up, when another part of the program had it registered, has run and forgotten
            // what each thread holds. The next transfer makes the state afresh.
            OPENSSL_thread_stop();
            std::lock_guard lock(requests().mutex);
            requests().running.erase(id);
        },
        [running] {
            running->abandoned = true;
            running->transfer->cancel();
        });
    return id;
}

// Posts `task` to the main loop unless nobody waits for it any more.
void deliver(const Running& running, pf::Task task) {
    if (!running.abandoned) pf::dispatchMain(std::move(task));
}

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

// A receiver that keeps the body in `body`.
HTTPTransfer::Receiver intoText(std::string& body) {
    return {[&body](const char* data, std::size_t size) {
                body.append(data, size);
                return true;
            },
            [&body] {
                body.clear();
                return true;
            },
            nullptr};
}

// A name for a file in Documents: one path component, not hidden, not "." or "..".
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The partial files of downloads: ".download-" and the six letters or digits mkostemp puts in
// place of its "XXXXXX". A running download holds a lock on its own, so another that starts
// (in this process or another) can tell its file from one a killed run left behind.
constexpr std::string_view kPartialPrefix = ".download-";
constexpr std::size_t kPartialRandom = 6;

bool isPartialName(const std::string& name) {
    if (name.size() != kPartialPrefix.size() + kPartialRandom || !name.starts_with(kPartialPrefix))
        return false;
    return std::all_of(name.begin() + kPartialPrefix.size(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A download makes its partial file and then locks it, two steps: a file younger than this (or
// dated that much ahead, by a clock set back) may be one that another download has just made.
constexpr std::chrono::seconds kFreshPartial{60};

bool isFresh(const struct stat& file) {
    const auto age = std::chrono::system_clock::now() -
                     std::chrono::system_clock::time_point(std::chrono::seconds(file.st_mtim.tv_sec));
    return age < kFreshPartial && age > -kFreshPartial;
}

// Removes from `folder` the partial files that downloads cut off by a kill or a power loss left:
// regular files of the partial name (links, folders and other names stay), made by this user,
// not fresh, that no running download holds. Returns how many went.
int removeStalePartials(const fs::path& folder) {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        if (!isPartialName(name)) continue;
        const std::string path = entry->path().string();
        // Not followed when it is a link; a FIFO does not hold the open up.
        const pf::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            !isFresh(held) && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}

// A receiver that writes into `file`, reporting each new fraction of the expected size.
HTTPTransfer::Receiver intoFile(std::FILE* file, const Running& running,
                                std::function<void(double)> progress) {
    auto lastReported = std::make_shared<double>(-1);
    HTTPTransfer::Receiver receiver;
    receiver.receive = [file](const char* data, std::size_t size) {
        return std::fwrite(data, 1, size, file) == size;
    };
    receiver.restart = [file] {
        return std::fflush(file) == 0 && ::ftruncate(::fileno(file), 0) == 0 &&
               std::fseek(file, 0, SEEK_SET) == 0;
    };
    if (progress)
        receiver.progress = [&running, progress, lastReported](std::int64_t received, std::int64_t expected) {
            if (expected <= 0) return;
            const double fraction = static_cast<double>(received) / static_cast<double>(expected);
            if (fraction == *lastReported) return;
            *lastReported = fraction;
            deliver(running, [progress, fraction] { progress(fraction); });
        };
    return receiver;
}

} // namespace

HTTPManager& HTTPManager::sharedInstance() {
    static HTTPManager* manager = new HTTPManager(); // lives as long as the process
    return *manager;
}

HTTPManager::HTTPManager() {
    // curl and its TLS library are set up by the first transfer, on its worker
    // (HTTPTransfer::perform), not here on the main thread during start-up. OpenSSL is told
    // now not to clean up at exit: a cleanup registered from the worker would run before the
    // worker pool is stopped, while a transfer may still be using it. The process's end frees
    // what it holds; each transfer frees its worker's OpenSSL state as it ends (start()), since
    // OpenSSL may have been set up with its exit-time clean-up before this runs.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

HTTPLimits HTTPManager::limits() {
    std::lock_guard lock(requests().mutex);
    return requests().limits;
}

void HTTPManager::setLimits(const HTTPLimits& limits) {
    std::lock_guard lock(requests().mutex);
    requests().limits = limits;
}

void HTTPManager::setCAFile(std::optional<fs::path> caFile) {
    ServiceTrust::setCAFile(std::move(caFile));
}

void HTTPManager::cancel(HTTPRequestId request) {
    std::shared_ptr<HTTPTransfer> transfer;
    {
        std::lock_guard lock(requests().mutex);
        auto found = requests().running.find(request);
        if (found == requests().running.end()) return;
        transfer = found->second;
    }
    transfer->cancel();
}

HTTPRequestId HTTPManager::exchangeData(const std::string& url, const std::string& type,
                                        const std::optional<pf::Dictionary>& params,
                                        std::function<void(const pf::Value&)> success,
                                        std::function<void(long)> failure) {
    const HTTPLimits limits = HTTPManager::limits();
    HTTPTransfer::Request request;
    request.url = url;
    request.method = type;
    const std::string form = params ? formEncode(*params) : std::string();
    const bool inQuery = type == "GET" || type == "HEAD" || type == "DELETE";
    if (inQuery && !form.empty()) request.url += (url.find('?') == std::string::npos ? "?" : "&") + form;
    if (!inQuery) {
        request.body = form;
        request.sendsBody = true;
    }
    request.timeoutMs = limits.requestTimeoutMs;
    request.maxRedirects = limits.maxRedirects;
    request.maxBytes = limits.maxReplyBytes;
    request.trust = ServiceTrust::policy();
    return start([request = std::move(request), success = std::move(success),
                  failure = std::move(failure)](Running& running) {
        std::string body;
        auto reply = running.transfer->perform(request, intoText(body));
        const long status = reply ? reply.value().status : 0;
        if (status >= 200 && status <= 299) {
            auto parsed = pf::Json::parse(body);
            pf::Value value = parsed ? std::move(*parsed) : pf::Value(pf::Array{});
            deliver(running, [success, value] {
                if (success) success(value);
            });
        } else {
            deliver(running, [failure, status] {
                if (failure) failure(status);
            });
        }
    });
}

HTTPRequestId HTTPManager::downLoadFile(const std::string& url, HTTPDownload target,
                                        std::function<void(const std::string&)> success,
                                        std::function<void(long)> failure,
                                        std::function<void(double)> progress) {
    const HTTPLimits limits = HTTPManager::limits();
    HTTPTransfer::Request request;
    request.url = url;
    request.timeoutMs = limits.downloadTimeoutMs;
    request.stallTimeoutMs = limits.downloadStallMs;
    request.maxRedirects = limits.maxRedirects;
    request.maxBytes = limits.maxDownloadBytes;
    request.mayFetch = std::move(target.mayFetch);
    request.trust = ServiceTrust::policy();
    request.httpErrorFails = true;
    return start([request = std::move(request), name = std::move(target.fileName), existing = target.existing,
                  success = std::move(success), failure = std::move(failure),
                  progress = std::move(progress)](Running& running) {
        auto fail = [&](const std::string& why) {
            DDlogWrapper::info("downLoadFile: " + why);
            deliver(running, [failure] {
                if (failure) failure(0);
            });
        };
        if (!isPlainFileName(name)) return fail(request.url + ": \"" + name + "\" is not a plain file name");
        auto documents = pf::Paths::documents();
        if (!documents || !fs::is_directory(*documents)) return fail(request.url + ": no Documents folder");
        if (const int stale = removeStalePartials(*documents); stale > 0)
            DDlogWrapper::info("downLoadFile: removed " + std::to_string(stale) +
                               " partial file(s) of downloads that were cut off");
        // A fresh, unpredictable name (mode 0600) that no other program can have made for us.
        std::string pattern = (*documents / (std::string(kPartialPrefix) + "XXXXXX")).string();
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) return fail(request.url + ": no partial file in Documents");
        const fs::path partial = pattern;
        // Held until the file has its name or is gone: the lock tells a running download's file
        // from a stale one. A second descriptor keeps it past the fclose below.
        const pf::FileDescriptor held(::dup(fd));
        if (held.get() >= 0) (void)::flock(held.get(), LOCK_EX);
        std::error_code ec;
        std::FILE* file = ::fdopen(fd, "wb");
        if (file == nullptr) {
            ::close(fd);
            fs::remove(partial, ec);
            return fail(request.url + ": no partial file in Documents");
        }
        auto reply = running.transfer->perform(request, intoFile(file, running, progress));
        const bool written = std::fclose(file) == 0;
        const fs::path saved = *documents / name;
        // What stands under the name now: a file the caller lets go is replaced by the rename
        // itself, so the name holds the old file or the whole new one, never neither.
        const fs::file_status there = fs::symlink_status(saved, ec);
        const bool taken = fs::exists(there);
        const bool replaceable = existing == ExistingFile::replace && !fs::is_directory(there);
        if (!reply || !written || (taken && !replaceable)) {
            fs::remove(partial, ec);
            return fail(!reply     ? reply.error().message
                        : !written ? request.url + ": the file could not be written"
                                   : saved.string() + " exists and is not replaced");
        }
        fs::rename(partial, saved, ec);
        if (ec) {
            fs::remove(partial, ec);
            return fail(saved.string() + ": " + ec.message());
        }
        deliver(running, [success, path = saved.string()] {
            if (success) success(path);
        });
    });
}

HTTPRequestId HTTPManager::rawRequest(const std::string& url, const std::string& method,
                                      const std::vector<std::string>& headers, const std::string& body,
                                      long timeoutMs, std::function<void(pf::Result<HTTPReply>)> completion,
                                      std::int64_t maxBytes) {
    const HTTPLimits limits = HTTPManager::limits();
    HTTPTransfer::Request request;
    request.url = url;
    request.method = method;
    request.headers = headers;
    request.body = body;
    request.timeoutMs = timeoutMs > 0 ? timeoutMs : limits.requestTimeoutMs;
    request.maxRedirects = limits.maxRedirects;
    request.maxBytes = maxBytes > 0 ? std::min(maxBytes, limits.maxReplyBytes) : limits.maxReplyBytes;
    request.trust = ServiceTrust::policy();
    return start([request = std::move(request), completion = std::move(completion)](Running& running) {
        HTTPReply reply;
        auto outcome = running.transfer->perform(request, intoText(reply.body));
        pf::Result<HTTPReply> result =
            outcome ? pf::Result<HTTPReply>(HTTPReply{outcome.value().status, outcome.value().contentType,
                                                      std::move(reply.body)})
                    : pf::Result<HTTPReply>(outcome.error());
        deliver(running, [completion, result = std::move(result)]() mutable {
            if (completion) completion(std::move(result));
        });
    });
}
