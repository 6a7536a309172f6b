/*
 * Stands in for a transport by keeping a log of requests: each get, put, post and file call ends
 * in record(), which stores method, URL and body under m_requestsMutex and returns kNotSent.
 * requests() reads that log back, and isReachable() goes through get(), so a probe shows up in it
 * too.
 */
#include "HSHttpClient.h"

namespace hs::engine {

namespace {
// Must stay non-zero: isReachable() takes 0 as success.
constexpr int kNotSent = 1;
} // namespace

HSHttpClient::HSHttpClient() { setName("kpsdk::HSHttpClient"); }

HSHttpClient::~HSHttpClient() = default;

int HSHttpClient::record(const char* method, const std::string& url, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_requestsMutex);
    // Bounded: a client retrying for hours keeps only the latest requests.
    if (m_requests.size() >= 64) m_requests.erase(m_requests.begin());
    // At 64 stored entries the oldest has just gone, so this brings the list back to 64, never 65.
    m_requests.push_back({method, url, body});
    return kNotSent;
}

std::vector<HSHttpClient::Request> HSHttpClient::requests() {
    std::lock_guard<std::mutex> lock(m_requestsMutex);
    // Copied while the lock is held, so the caller can walk the result as other threads record.
    return m_requests;
}

int HSHttpClient::get(const std::string& url, std::string&, int64_t&) { return record("GET", url, ""); }

int HSHttpClient::put(const std::string& url, const std::string& body, std::string& answer, int64_t& status) {
    // The 3 goes no further than the overload, which ignores its last argument.
    return put(url, body, answer, status, 3);
}

int HSHttpClient::put(const std::string& url, const std::string& body, std::string&, int64_t&, int) {
    return record("PUT", url, body);
}

int HSHttpClient::post(const std::string& url, const std::string& body, std::string& answer, int64_t& status) {
    return post(url, body, answer, status, 3);
}

int HSHttpClient::post(const std::string& url, const std::string& body, std::string&, int64_t&, int) {
    return record("POST", url, body);
}

int HSHttpClient::getFile(const std::string& url, const std::string& localPath, std::string&, int64_t&) {
    return record("GET_FILE", url, localPath);
}

int HSHttpClient::postFile(const std::string& url, const std::string& localPath, std::string&, int64_t&) {
    return record("POST_FILE", url, localPath);
}

void HSHttpClient::setSSL(bool) {}

bool HSHttpClient::isReachable(const std::string& host, unsigned port) {
    std::string url = "http://" + host + ":" + std::to_string(port);
    std::string answer;
    int64_t status = 0;
    int result = get(url, answer, status);
    // Any failure of the request means the host was not reached.
    bool reachable = result == 0;
    hs_message("%s: try to connect %s, ret: %d, reachable: %d", "isReachable", url.c_str(), result,
               reachable ? 1 : 0);
    return reachable;
}

size_t write_data(const void* block, size_t size, size_t count, FILE* file) {
    // Counts items, not bytes: size 4 and count 3 written in full give 3.
    return fwrite(block, size, count, file);
}

} // namespace hs::engine
