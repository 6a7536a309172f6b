// The records of the account client's REST requests and answers. Each field carries the name of
// its JSON member; HSRestApi converts them to and from JSON text. Plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hs::engine {

// Requests, turned into JSON.
struct HSRestAppLoginReq {
    std::string username;
    std::string password;
    std::string userAgent;
    std::string deviceSn;
    std::string serverAddress;
    std::string intranet; // written only when not empty
};

struct HSRestAppAnonymousLoginReq {
    std::string userAgent;
    std::string deviceSn;
    std::string serverAddress;
    std::string intranet; // written only when not empty
};

struct RestLocateReq {
    std::string guid;
    std::string user_name;
    std::string ip_addr;
    std::string test_ip;
};

struct RestLocateAnonymousReq {
    std::string guid;
    std::string numeric_id;
    std::string ip_addr;
    std::string test_ip;
};

struct HSRestPasswordReq {
    std::string password;         // the new one
    std::string originalPassword; // the old one
};

// The display-name change, and its answer.
struct HSRestUserDisplayName {
    std::string displayName;
};

// Answers, filled from JSON.
struct HSRestError {
    uint64_t errorCode = 0;
    std::string errorInfo;
    std::vector<std::string> args;
};

struct RestLocateResp {
    uint64_t err_code = 0;
    std::string err_info;
    std::string more_info;
    std::string guid;
    std::string domain_id;
    std::string zone_id;
    std::string zone_address;
    std::string is_private;

    std::string toString() const;
};

struct RestAppLoginResp {
    uint64_t userId = 0;
    std::string token;
    std::string username;
    std::string displayName;
    std::string orgPortAllocMode;
    uint64_t orgPortCount = 0;
    std::string email;
    std::string cellphone;
    std::string telephone;
    std::string role;
    uint64_t deviceId = 0;
    std::string callServiceToken;
    std::string callServiceUrl;
    bool everChangedPasswd = false;
    std::string vantrelVersion;
    std::string customizedH5UrlPrefix;
    std::string fileDownloadUrlPrefix;
    std::string zoneId;
    std::string zoneName;
    std::string agentUserName;
    uint64_t agentId = 0;
    std::string org;
    uint64_t orgId = 0;
    std::string deptName;
    uint64_t deptId = 0;

    void clear() { *this = RestAppLoginResp(); }
    // One line for logs; the token is shown masked.
    std::string toString() const;
};

struct RestAppAnonymousLoginResp {
    uint64_t userId = 0;
    std::string token;
    std::string displayName;
    uint64_t deviceId = 0;
    std::string deviceName;
    std::string callServiceToken;
    std::string callServiceUrl;
    std::string vantrelVersion;
    std::string customizedH5UrlPrefix;
    std::string fileDownloadUrlPrefix;
    std::string zoneId;
    std::string zoneName;
    std::string agentUserName;
    uint64_t agentId = 0;
    std::string org;
    uint64_t orgId = 0;
    std::string deptName;
    uint64_t deptId = 0;

    void clear() { *this = RestAppAnonymousLoginResp(); }
    // One line for logs; the token is shown masked.
    std::string toString() const;
};

struct RestUser {
    uint64_t id = 0;
    std::string name;
    std::string password;
    bool passwordModifiedByUser = false;
    std::string displayName;
    std::string email;
    std::string telephone;
    std::string cellphone;
    std::string description;
    uint64_t status = 0;
    uint64_t createTime = 0;
    uint64_t lastModifiedTime = 0;
    uint64_t version = 0;
    std::string role;
    uint64_t orgId = 0;
    std::string orgShortName;
    uint64_t agentId = 0;
    std::string agentShortName;
    uint64_t deptId = 0;
    std::string deptShortName;
    uint64_t confRoomMaxCapacity = 0;
    uint64_t confRoomCount = 0;
    uint64_t confRoomTotalCapacity = 0;

    void clear() { *this = RestUser(); }
    // One line for logs; the password is not shown.
    std::string toString() const;
};

} // namespace hs::engine
