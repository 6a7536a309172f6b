// The account client's REST bodies: encoders' exact texts, decoders' handling of every member
// type and of malformed input, and the log text forms.
#include "HSRestApi.h"
#include "HSRestRecords.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

namespace hs::engine::test {
namespace {

// Exercises HSRestApi::convert in both directions on texts held in memory: a request record into a
// JSON body, and an answer body into a record. Encoders are compared as whole strings, so member
// order and spacing count as much as the values. Decoders are judged by their result, 0 for
// success and 3 for a body they refuse, together with what the record holds afterwards. Answers
// with many members are then read back through toString, and the members it masks or leaves out
// are checked one by one.
TEST(RestRecordsTest, EncodersWriteEveryMemberInOrderAndIntranetOnlyWhenSet) {
    // The quote inside the user name must come out escaped: the raw string expected below holds a
    // backslash and a quote as two characters. The last member, intranet, starts empty, which
    // drops its key from the body altogether.
    HSRestAppLoginReq login{"al\"ice", "pw", "ua", "sn", "http://h:1", ""};
    std::string text;
    EXPECT_EQ(HSRestApi::convert(login, text), 0);
    EXPECT_EQ(text, R"({"username": "al\"ice", "password": "pw", "userAgent": "ua", "deviceSn": "sn", )"
                    R"("serverAddress": "http://h:1"})");
    login.intranet = "1";
    // Encodes into the same string again: convert replaces the earlier body instead of appending
    // to it.
    HSRestApi::convert(login, text);
    EXPECT_EQ(text, R"({"username": "al\"ice", "password": "pw", "userAgent": "ua", "deviceSn": "sn", )"
                    R"("serverAddress": "http://h:1", "intranet": "1"})");

    // The empty last member is left out here too, as intranet is in the sign-in body.
    HSRestAppAnonymousLoginReq anonymous{"ua", "sn", "s", ""};
    HSRestApi::convert(anonymous, text);
    EXPECT_EQ(text, R"({"userAgent": "ua", "deviceSn": "sn", "serverAddress": "s"})");

    // Locate bodies differ from the sign-in ones: an empty member keeps its key, so test_ip is
    // written as an empty text.
    RestLocateReq locate{"g", "bob", "10.0.0.1", ""};
    HSRestApi::convert(locate, text);
    EXPECT_EQ(text, R"({"guid": "g", "user_name": "bob", "ip_addr": "10.0.0.1", "test_ip": ""})");

    RestLocateAnonymousReq number{"", "123", "", ""};
    HSRestApi::convert(number, text);
    EXPECT_EQ(text, R"({"guid": "", "numeric_id": "123", "ip_addr": "", "test_ip": ""})");

    HSRestApi::convert(HSRestPasswordReq{"new", "old"}, text);
    EXPECT_EQ(text, R"({"password": "new", "originalPassword": "old"})");
    HSRestApi::convert(HSRestUserDisplayName{"Zoë"}, text);
    EXPECT_EQ(text, R"({"displayName": "Zoë"})");

    // A text jansson cannot write (not UTF-8) leaves the output as it was.
    text = "before";
    // The result is 0 even though nothing was written, so a caller cannot tell this case by the
    // return value; it can only see that the output did not change.
    EXPECT_EQ(HSRestApi::convert(HSRestUserDisplayName{"\xff"}, text), 0);
    EXPECT_EQ(text, "before");
}

TEST(RestRecordsTest, SignInAnswerDecodingCases) {
    struct Case {
        const char* json;
        int result;
        // Tells text that is not JSON from JSON of the wrong shape: both give 3, but just the
        // first logs a parse warning.
        size_t parseWarnings;
        uint64_t userId;
        std::string token;
        bool everChanged;
    };
    // The first four rows are refused and keep the values set before the call. In the others, a
    // token of the wrong type keeps "old", while a userId that is absent or a text becomes 0 and
    // 12.9 is cut to 12. The flag becomes true for a JSON true alone; the text "true" gives false.
    const Case cases[] = {
        {"", 3, 1, 7, "old", true},
        {"{\"token\": ", 3, 1, 7, "old", true},
        {"[1, 2]", 3, 0, 7, "old", true},
        {"{}", 3, 0, 7, "old", true},
        {R"({"token": "t"})", 0, 0, 0, "t", false},
        {R"({"token": "t", "userId": 12.9})", 0, 0, 12, "t", false},
        {R"({"token": 5, "userId": "12"})", 0, 0, 0, "old", false},
        {R"({"token": "t", "everChangedPasswd": "true"})", 0, 0, 0, "t", false},
        {R"({"token": "t", "everChangedPasswd": true})", 0, 0, 0, "t", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A capture for each row keeps the counts apart: the first two rows both warn, and each
        // must count 1.
        LogCapture log;
        RestAppLoginResp answer;
        // The values set here differ from a new record's, so a member left alone can be told from
        // one reset to 0, empty or false.
        answer.userId = 7;
        answer.token = "old";
        answer.email = "e";
        answer.everChangedPasswd = true;
        EXPECT_EQ(HSRestApi::convert(std::string(c.json), answer), c.result);
        EXPECT_EQ(LogCapture::count("[hssdk:HSRestApi] convert: parse failed, str: "), c.parseWarnings);
        EXPECT_EQ(answer.userId, c.userId);
        EXPECT_EQ(answer.token, c.token);
        EXPECT_EQ(answer.everChangedPasswd, c.everChanged);
        EXPECT_EQ(answer.email, c.result == 0 ? "" : "e"); // absent text empties; a failure touches nothing
    }
}

TEST(RestRecordsTest, ParseFailureWarningHasNoTagAndNamesTheLine) {
    LogCapture log;
    RestLocateResp answer;
    EXPECT_EQ(HSRestApi::convert(std::string("\n{x"), answer), 3);
    auto lines = LogCapture::lines();
    // Stops the test here if the count is wrong, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    // The component name is part of the message text itself, while the tag field stays empty.
    EXPECT_EQ(lines[0].tag, "");
    EXPECT_EQ(lines[0].level, HS_LOG_LEVEL_WARNING);
    EXPECT_TRUE(matches(lines[0].text, R"(\[hssdk:HSRestApi\] convert: parse failed, str: .*, error on line\(2\): .+)"))
        << lines[0].text;
}

TEST(RestRecordsTest, FullAnswersRoundTripEveryMember) {
    RestAppLoginResp login;
    // deptId is the largest signed 64-bit value; a detour through a double or a 32-bit integer
    // would change its digits in the text below.
    ASSERT_EQ(HSRestApi::convert(std::string(R"({"userId": 1, "token": "tk", "username": "u", "displayName": "d",
        "orgPortAllocMode": "m", "orgPortCount": 2, "email": "e", "cellphone": "c", "telephone": "t", "role": "r",
        "deviceId": 3, "callServiceToken": "ct", "callServiceUrl": "cu", "everChangedPasswd": true,
        "vantrelVersion": "v", "customizedH5UrlPrefix": "h5", "fileDownloadUrlPrefix": "f", "zoneId": "z",
        "zoneName": "zn", "agentUserName": "a", "agentId": 4, "org": "o", "orgId": 5, "deptName": "dn",
        "deptId": 9223372036854775807})"), login), 0);
    // The text shows a set token as *** and omits callServiceToken, callServiceUrl and
    // everChangedPasswd, so these are checked on the record below. The space after the version's
    // colon belongs to this record's form; the anonymous one has none.
    EXPECT_EQ(login.toString(),
              "RestAppLoginResp[userId:1, token:***, username:u, displayName:d, orgPortAllocMode:m, orgPortCount:2, "
              "email:e, cellphone:c, telephone:t, role:r, deviceId:3, vantrelVersion: v, customizedH5UrlPrefix:h5, "
              "fileDownloadUrlPrefix:f, zoneId:z, zoneName:zn, agentUserName:a, agentId:4, org:o, orgId:5, "
              "deptName:dn, deptId:9223372036854775807]");
    EXPECT_EQ(login.token, "tk");
    EXPECT_EQ(login.callServiceToken, "ct");
    EXPECT_EQ(login.callServiceUrl, "cu");
    EXPECT_TRUE(login.everChangedPasswd);

    RestAppAnonymousLoginResp anonymous;
    ASSERT_EQ(HSRestApi::convert(std::string(R"({"userId": 1, "token": "tk", "displayName": "d", "deviceId": 3,
        "deviceName": "dv", "callServiceToken": "ct", "callServiceUrl": "cu", "vantrelVersion": "v",
        "customizedH5UrlPrefix": "h5", "fileDownloadUrlPrefix": "f", "zoneId": "z", "zoneName": "zn",
        "agentUserName": "a", "agentId": 4, "org": "o", "orgId": 5, "deptName": "dn", "deptId": 6})"), anonymous), 0);
    EXPECT_EQ(anonymous.toString(),
              "RestAppAnonymousLoginResp[userId:1, token:***, displayName:d, deviceId:3, deviceName:dv, "
              "vantrelVersion:v, customizedH5UrlPrefix:h5, fileDownloadUrlPrefix:f, zoneId:z, zoneName:zn, "
              "agentUserName:a, agentId:4, org:o, orgId:5, deptName:dn, deptId:6]");
    EXPECT_EQ(anonymous.callServiceToken, "ct");

    RestUser user;
    ASSERT_EQ(HSRestApi::convert(std::string(R"({"id": 1, "name": "n", "password": "secret",
        "passwordModifiedByUser": true, "displayName": "d", "email": "e", "telephone": "t", "cellphone": "c",
        "description": "ds", "status": 2, "createTime": 3, "lastModifiedTime": 4, "version": 5, "role": "r",
        "orgId": 6, "orgShortName": "os", "agentId": 7, "agentShortName": "as", "deptId": 8, "deptShortName": "dsn",
        "confRoomMaxCapacity": 9, "confRoomCount": 10, "confRoomTotalCapacity": 11})"), user), 0);
    // Neither the password nor passwordModifiedByUser appears in the log text, so both are read
    // from the record afterwards.
    EXPECT_EQ(user.toString(),
              "RestUser[id:1, name:n, displayName:d, email:e, telephone:t, cellphone:c, description:ds, status:2, "
              "createTime:3, lastModifiedTime:4, version:5, role:r, orgId:6, orgShortName:os, agentId:7, "
              "agentShortName:as, deptId:8, deptShortName:dsn, confRoomMaxCapacity:9, confRoomCount:10, "
              "confRoomTotalCapacity:11]");
    EXPECT_EQ(user.password, "secret");
    EXPECT_TRUE(user.passwordModifiedByUser);

    RestLocateResp locate;
    ASSERT_EQ(HSRestApi::convert(std::string(R"({"err_code": 0, "err_info": "i", "more_info": "m", "guid": "g",
        "domain_id": "d", "zone_id": "z", "zone_address": "https://zone:8443", "is_private": "1"})"), locate), 0);
    EXPECT_EQ(locate.toString(), "RestLocateResp[err_code:0, err_info:i, more_info:m, guid:g, domain_id:d, zone_id:z, "
                                 "zone_address:https://zone:8443, is_private:1]");

    HSRestUserDisplayName name;
    // displayName is required: an object without that key is refused.
    EXPECT_EQ(HSRestApi::convert(std::string(R"({"id": 1})"), name), 3);
    EXPECT_EQ(HSRestApi::convert(std::string(R"({"displayName": "Zoë"})"), name), 0);
    EXPECT_EQ(name.displayName, "Zoë");
    // A null counts as present, so the result is 0, but it is not a text and the name decoded by
    // the call before stays. The order of these calls therefore matters.
    EXPECT_EQ(HSRestApi::convert(std::string(R"({"displayName": null})"), name), 0);
    EXPECT_EQ(name.displayName, "Zoë");
}

TEST(RestRecordsTest, ErrorBodyAndItsArguments) {
    HSRestError error;
    // args is optional: a body without it decodes with an empty list.
    ASSERT_EQ(HSRestApi::convert(std::string(R"({"errorCode": 1100, "errorInfo": "x"})"), error), 0);
    EXPECT_EQ(error.errorCode, 1100u);
    EXPECT_EQ(error.errorInfo, "x");
    EXPECT_TRUE(error.args.empty());

    HSRestError withArgs;
    ASSERT_EQ(HSRestApi::convert(std::string(R"({"errorCode": 1, "args": ["a", 3, null, "b"]})"), withArgs), 0);
    EXPECT_EQ(withArgs.args, (std::vector<std::string>{"a", "b"})); // non-texts are skipped

    // errorCode is required, whereas the body above did without errorInfo.
    EXPECT_EQ(HSRestApi::convert(std::string(R"({"errorInfo": "x"})"), error), 3);

    // Packs an object with an array of two texts under "list" and a plain text under "text".
    // json_pack returns a new reference, which this test owns until the json_decref below.
    json_t* object = json_pack("{s:[s,s], s:s}", "list", "c", "d", "text", "e");
    std::vector<std::string> list{"kept"};
    // parseArray appends to what the vector already holds, so "kept" stays in front.
    EXPECT_EQ(parseArray(object, "list", list), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "c", "d"}));
    // A member that is not an array and one that is missing both give 1 and add nothing, which
    // leaves the list at three entries.
    EXPECT_EQ(parseArray(object, "text", list), 1);
    EXPECT_EQ(parseArray(object, "missing", list), 1);
    EXPECT_EQ(list.size(), 3u);
    json_decref(object);
}

TEST(RestRecordsTest, ClearedTextForms) {
    RestAppLoginResp login;
    login.userId = 9;
    login.token = "t";
    login.clear();
    // An empty token prints as nothing, not as ***, so the log text still tells whether a token
    // was set.
    EXPECT_EQ(login.toString(),
              "RestAppLoginResp[userId:0, token:, username:, displayName:, orgPortAllocMode:, orgPortCount:0, email:, "
              "cellphone:, telephone:, role:, deviceId:0, vantrelVersion: , customizedH5UrlPrefix:, "
              "fileDownloadUrlPrefix:, zoneId:, zoneName:, agentUserName:, agentId:0, org:, orgId:0, deptName:, "
              "deptId:0]");
    RestUser user;
    user.id = 3;
    user.clear();
    EXPECT_EQ(user.id, 0u);
    RestAppAnonymousLoginResp anonymous;
    anonymous.deviceName = "x";
    anonymous.clear();
    EXPECT_TRUE(anonymous.deviceName.empty());
}

} // namespace
} // namespace hs::engine::test
