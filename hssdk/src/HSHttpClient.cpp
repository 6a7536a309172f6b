#include "HSHttpClient.h"

namespace hs::engine {

namespace {
constexpr int kNotSent = 1;
} // namespace

HSHttpClient::HSHttpClient() { setName("kpsdk::HSHttpClient"); }

HSHttpClient::~HSHttpClient() = default;

int HSHttpClient::get(const std::string&, std::string&, int64_t&) { return kNotSent; }

int HSHttpClient::put(const std::string& url, const std::string& body, std::string& answer, int64_t& status) {
    return put(url, body, answer, status, 3);
}

int HSHttpClient::put(const std::string&, const std::string&, std::string&, int64_t&, int) { return kNotSent; }

int HSHttpClient::post(const std::string& url, const std::string& body, std::string& answer, int64_t& status) {
    return post(url, body, answer, status, 3);
}

int HSHttpClient::post(const std::string&, const std::string&, std::string&, int64_t&, int) { return kNotSent; }

int HSHttpClient::getFile(const std::string&, const std::string&, std::string&, int64_t&) { return kNotSent; }

int HSHttpClient::postFile(const std::string&, const std::string&, std::string&, int64_t&) { return kNotSent; }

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
    return fwrite(block, size, count, file);
}

} // namespace hs::engine
