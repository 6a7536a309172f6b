// The account client's HTTP transport. This build sends nothing: every request ends at once with
// result 1 and leaves the answer and the status untouched.
#pragma once

#include "HSBase.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace hs::engine {

class HSHttpClient : public HSBase {
public:
    HSHttpClient();
    ~HSHttpClient() override;

    int get(const std::string& url, std::string& answer, int64_t& status);
    int put(const std::string& url, const std::string& body, std::string& answer, int64_t& status);
    int put(const std::string& url, const std::string& body, std::string& answer, int64_t& status, int timeout);
    int post(const std::string& url, const std::string& body, std::string& answer, int64_t& status);
    int post(const std::string& url, const std::string& body, std::string& answer, int64_t& status, int timeout);
    int getFile(const std::string& url, const std::string& localPath, std::string& answer, int64_t& status);
    int postFile(const std::string& url, const std::string& localPath, std::string& answer, int64_t& status);
    void setSSL(bool on);
    // True only when a request to host:port succeeded.
    bool isReachable(const std::string& host, unsigned port);

    // What was handed to the transport, oldest first, so callers can see what a request would
    // have sent. Any thread.
    struct Request {
        std::string method; // "GET", "PUT", "POST", "GET_FILE", "POST_FILE"
        std::string url;
        std::string body; // the body, or the local path of a file request
    };
    std::vector<Request> requests();

private:
    int record(const char* method, const std::string& url, const std::string& body);

    std::mutex m_requestsMutex;
    std::vector<Request> m_requests;
};

// Writes size * count bytes to file; the number of whole items written.
size_t write_data(const void* block, size_t size, size_t count, FILE* file);

} // namespace hs::engine
