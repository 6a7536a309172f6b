// HSUtils against known answers (SHA-1, base64, AES-128-CBC), text forms and the URL splitter;
// HSError as a value; the password cipher settings.
#include "HSError.h"
#include "HSSettings.h"
#include "HSUtils.h"

#include "LogCapture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>

namespace hs::engine {
namespace {

using test::LogCapture;

// Checks the byte and text helpers of HSUtils, the copying of HSError and the password cipher
// settings against fixed answers. Most tests walk a table of rows and name the row in
// SCOPED_TRACE, so a failing check tells which input broke. The cipher test has two sources of
// truth: a known hex answer, read through hex, and referenceAes, which encrypts text that the row
// has already padded. The cipher pair in HSSettings is static state that outlives a test, so the
// test that changes it ends by passing empty strings and reading the first key again.
std::string hex(const std::string& bytes) {
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    // The bytes are read as unsigned char because a plain char may be signed: 0xb1 would then be
    // negative and index before kDigits. As unsigned, 0xb1 gives 'b' from the high half and '1'
    // from the low one.
    for (unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

TEST(HSUtils, Sha1GivesFortyLowerCaseHexDigits) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // The length of 3 keeps the NUL and the "b" behind it; built from the bare literal the string
    // would end after "a". That row has a null digest, so only the shape of its result is checked
    // in the loop.
    const Case cases[] = {{"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
                          {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                          {std::string("a\0b", 3), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string digest = HSUtils::sha1(c.text);
        EXPECT_TRUE(test::matches(digest, "[0-9a-f]{40}")) << digest;
        if (c.digest) {
            EXPECT_EQ(digest, c.digest);
        }
    }
    // A digest that measured its input as a C string would see only "a" here, and both sides would
    // be equal.
    EXPECT_NE(HSUtils::sha1(std::string("a\0b", 3)), HSUtils::sha1("a")) << "every byte counts";
}

TEST(HSUtils, Base64RoundTripsOnOneLine) {
    struct Case {
        std::string text;
        const char* encoded;
    };
    // The rows cover each remainder of a three-byte group: one byte left over gives "==", two give
    // "=", none gives no padding. The last row has a NUL and a byte above 127, so neither
    // direction may treat its bytes as a C string.
    const Case cases[] = {{"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foobar", "Zm9vYmFy"},
                          {std::string("\0\xff", 2), "AP8="}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(HSUtils::base64Encode(c.text), c.encoded);
        EXPECT_EQ(HSUtils::base64Decode(c.encoded), c.text);
    }
    // Sixty bytes are twenty groups of three, so 80 characters. That is longer than the 64 after
    // which OpenSSL's base64 filter breaks lines by default, so a line break would show up here.
    std::string sixty(60, 'x');
    std::string encoded = HSUtils::base64Encode(sixty);
    EXPECT_EQ(encoded.size(), 80U);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(HSUtils::base64Decode(encoded), sixty);
    EXPECT_EQ(HSUtils::base64Decode(""), "");
}

TEST(HSUtils, Base64EncodeFailureLogsWithoutTheInput) {
    // The capture has to exist before the call, since the call itself writes the line that is
    // checked.
    LogCapture capture;
    EXPECT_EQ(HSUtils::base64Encode(""), "");
    auto lines = LogCapture::lines();
    // Stops the test unless there is exactly one line, so that lines[0] below exists.
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].tag, "[hssdk::HSUtils]");
    EXPECT_EQ(lines[0].level, HS_LOG_LEVEL_ERROR);
    EXPECT_EQ(lines[0].text, "base64Encode failure: input of 0 bytes");
}

// Reference: the same cipher over the text already padded, with OpenSSL directly.
std::string referenceAes(const std::string& padded, const std::string& key, const std::string& iv) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(iv.data()));
    // With padding left on, OpenSSL would add a block of its own, and a 16-byte text would give 32
    // bytes. With it off, the caller must pass whole blocks of 16 bytes, or the final step fails.
    EVP_CIPHER_CTX_set_padding(context, 0);
    // One block more than the input, because EncryptUpdate may be given room for up to a block
    // beyond the input length.
    std::string out(padded.size() + 16, '\0');
    int length = 0, tail = 0;
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                      reinterpret_cast<const unsigned char*>(padded.data()), static_cast<int>(padded.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + length, &tail);
    EVP_CIPHER_CTX_free(context);
    // Cuts the spare room off, so that the size as well as the bytes can be compared; empty input
    // leaves an empty string.
    out.resize(static_cast<size_t>(length + tail));
    return out;
}

TEST(HSUtils, AesCompletesTheLastBlockWithZeros) {
    const std::string key = HSSettings::kDefaultPasswordAesKey;
    const std::string iv = HSSettings::kDefaultPasswordAesIv;
    // Known answer for the service's default key and vector.
    EXPECT_EQ(hex(HSUtils::aesEncode("password", key, iv)), "b1a4febc53e801fd1386921f51ef6f5f");
    EXPECT_EQ(HSUtils::base64Encode(HSUtils::aesEncode("password", key, iv)), "sZcFMNZEOd5gqB8TEoFTGB==");

    // cipherBytes is the text rounded up to whole blocks, and padded is the plaintext the cipher
    // must have seen. Twenty bytes need 12 zeros to reach 32; exactly 16 bytes get no extra block,
    // and an empty text gives no output at all.
    struct Case {
        std::string text;
        size_t cipherBytes;
        std::string padded;
    };
    const Case cases[] = {
        {"", 0, ""},
        {std::string(16, 'a'), 16, std::string(16, 'a')},
        {"twenty-byte-secret!!", 32, "twenty-byte-secret!!" + std::string(12, '\0')},
        {std::string("ab\0cd", 5), 16, "ab" + std::string(14, '\0')}, // copying a block stops at a NUL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        std::string cipher = HSUtils::aesEncode(c.text, key, iv);
        EXPECT_EQ(cipher.size(), c.cipherBytes);
        EXPECT_EQ(cipher, referenceAes(c.padded, key, iv));
    }
    // Only the first 16 key characters count; the rest of the 64-byte area is ignored.
    EXPECT_EQ(HSUtils::aesEncode("x", key + "tail", iv), HSUtils::aesEncode("x", key, iv));
}

TEST(HSUtils, PasswordCipherIsASettingWithTheServiceDefaults) {
    EXPECT_EQ(HSSettings::passwordAesKey(), "3ee83f55bb463057");
    EXPECT_EQ(HSSettings::passwordAesIv(), "5172639481726354");
    // Both values are 16 characters, the key and block size of AES-128.
    HSSettings::setPasswordAes("0123456789abcdef", "fedcba9876543210");
    EXPECT_EQ(HSSettings::passwordAesKey(), "0123456789abcdef");
    EXPECT_EQ(HSSettings::passwordAesIv(), "fedcba9876543210");
    HSSettings::setPasswordAes("", "");
    EXPECT_EQ(HSSettings::passwordAesKey(), "3ee83f55bb463057");
}

TEST(HSUtils, ErrorTextShowsEveryFieldAndTheCodeAsUnsigned) {
    struct Case {
        HSError error;
        const char* text;
    };
    // A default HSError shows what unset fields print: empty text, code 0 and empty parentheses.
    HSError none;
    HSError full;
    full.action = "locate";
    full.code = -1;
    full.msg = "no route";
    // Each argument is followed by a space, the last one too, hence "(a b )" in the expected text.
    full.args = {"a", "b"};
    HSError timeout;
    timeout.code = 504;
    timeout.reason = "timeout";
    // The code is printed as an unsigned 64-bit number, so -1 becomes 2^64 - 1. The timeout row
    // sets a reason, and the expected text has no place for it.
    const Case cases[] = {
        {none, "HSError[action: , code: 0, msg: , args: ()]"},
        {full, "HSError[action: locate, code: 18446744073709551615, msg: no route, args: (a b )]"},
        {timeout, "HSError[action: , code: 504, msg: , args: ()]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HSUtils::toString(c.error), c.text);
    }
}

TEST(HSUtils, NumbersBooleansAndPlatform) {
    // The largest 64-bit value would come out as -1 if it passed through a signed type on the way.
    EXPECT_EQ(HSUtils::uint64ToString(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(HSUtils::toString(0U), "0");
    EXPECT_EQ(HSUtils::boolToString(true), "true");
    EXPECT_EQ(HSUtils::boolToString(false), "false");
    struct Case {
        int platform;
        const char* name;
    };
    // Value 0 has a name of its own, HS_PLATFORM_UNKNOWN, while numbers outside the named ones
    // give the plain "UNKNOWN".
    const Case cases[] = {{0, "HS_PLATFORM_UNKNOWN"}, {3, "HS_PLATFORM_OSX"}, {7, "HS_PLATFORM_TAVRIN"},
                          {8, "HS_PLATFORM_OTHER"},   {9, "UNKNOWN"},         {-1, "UNKNOWN"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(HSUtils::toString(static_cast<_HS_PLATFORM>(c.platform)), c.name);
    }
    // This holds only where the library reports HS_PLATFORM_OSX, so the test is tied to that
    // platform value.
    EXPECT_EQ(HSUtils::getPlatform(), HS_PLATFORM_OSX);
    EXPECT_EQ(HSUtils::generateUUID(), "");
}

// An external id is compared as text, so each number has one text: twenty digits past 2^64 - 1
// and twenty zeros (a zero that is not the "0" of a member without an id) were taken as they
// came.
TEST(HSUtils, AnExternalIdIsA64BitNumberInPlainDecimal) {
    // Length alone cannot decide: 2^64 - 1 and 2^64 both have twenty digits, so the value has to
    // be compared too. A leading zero is refused unless the text is exactly "0".
    struct Case {
        const char* data;
        bool isId;
    };
    const Case cases[] = {
        {"0", true},
        {"7", true},
        {"10001", true},
        {"18446744073709551615", true},  // 2^64 - 1
        {"18446744073709551616", false}, // 2^64
        {"99999999999999999999", false},
        {"184467440737095516150", false}, // 21 digits
        {"00000000000000000000", false},  // twenty zeros
        {"00", false},
        {"007", false},
        {"", false},
        {"-5", false},
        {"5 ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.data + "\"");
        EXPECT_EQ(HSUtils::isExternalId(c.data), c.isId);
        // Refused text becomes "0" and is not repaired: "007" gives "0", not "7".
        EXPECT_EQ(HSUtils::externalIdFrom(c.data), c.isId ? c.data : "0");
    }
}

TEST(HSUtils, GitDescribesTheBuild) {
    // The branch must be one word without spaces and the commit a full 40-digit hash, so a build
    // that supplies a shortened hash fails here.
    EXPECT_TRUE(test::matches(
        HSUtils::getGit(),
        R"(compile date: [0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9], branch: [^ ]+, commit: [0-9a-f]{40})"))
        << HSUtils::getGit();
}

TEST(HSUtils, ParseUrlSplitsSchemaHostAndPort) {
    struct Case {
        const char* url;
        int result;
        const char* schema;
        const char* host;
        int port;
    };
    // A missing port is written as 0, and the brackets of an IPv6 host are dropped. Port digits
    // are read up to the first other character, so "80abc" gives 80, and a number too large for
    // int stops at 2147483647. Without a schema the result is 1.
    const Case cases[] = {
        {"wss://chat.test:8443/im/v1", 0, "wss", "chat.test", 8443},
        {"ws://10.0.0.1", 0, "ws", "10.0.0.1", 0},
        {"ws://[::1]:80", 0, "ws", "::1", 80},
        {"ws://chat.test:80abc/x", 0, "ws", "chat.test", 80},
        {"ws://chat.test:99999999999/x", 0, "ws", "chat.test", 2147483647},
        {"chat.test:80", 1, "keep", "keep", -7},
        {"", 1, "keep", "keep", -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // These starting values appear in no URL above, so finding them afterwards proves that a
        // failed split left all three outputs untouched.
        std::string schema = "keep", host = "keep";
        int port = -7;
        EXPECT_EQ(HSUtils::parseUrl(c.url, schema, host, port), c.result);
        EXPECT_EQ(schema, c.schema);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
}

TEST(HSUtils, FileExistAndProperty) {
    test::TempDir dir;
    std::string present = dir.path() + "/present";
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // the next check.
    std::ofstream(present) << "x";
    EXPECT_TRUE(HSUtils::fileExist(present.c_str()));
    EXPECT_FALSE(HSUtils::fileExist((dir.path() + "/absent").c_str()));
    EXPECT_FALSE(HSUtils::fileExist(""));
    EXPECT_FALSE(HSUtils::fileExist(nullptr));
    // Starts non-empty to show that the output is overwritten: first with the fallback, then, for
    // a null fallback, with an empty string.
    std::string out = "old";
    EXPECT_EQ(HSUtils::getProperty("k", out, "fallback"), 0);
    EXPECT_EQ(out, "fallback");
    EXPECT_EQ(HSUtils::getProperty("k", out, nullptr), 0);
    EXPECT_EQ(out, "");
}

TEST(HSError, IsAPlainValue) {
    HSError fresh;
    EXPECT_EQ(fresh.type, hs::common::HS_ERROR_NONE);
    EXPECT_EQ(fresh.code, 0);
    EXPECT_EQ(fresh.uuId, 0);
    EXPECT_TRUE(fresh.action.empty() && fresh.msgId.empty() && fresh.msg.empty() && fresh.reason.empty());
    EXPECT_TRUE(fresh.args.empty());

    HSError original;
    original.type = hs::common::HS_ERROR_SET_SUB;
    original.msgId = "12";
    original.code = 504;
    original.reason = "timeout";
    original.args = {"one", "two", "three"};
    HSError copy = original;
    // Built empty and then assigned, because copy construction and assignment are separate
    // operations; the loop holds both to the same values.
    HSError assigned;
    assigned = original;
    for (const HSError* e : {&copy, &assigned}) {
        // Compares with the bare number, so an enumerator inserted before HS_ERROR_SET_SUB that
        // shifts its value fails here.
        EXPECT_EQ(e->type, 13);
        EXPECT_EQ(e->msgId, "12");
        EXPECT_EQ(e->code, 504);
        EXPECT_EQ(e->reason, "timeout");
        EXPECT_EQ(e->args, (std::vector<std::string>{"one", "two", "three"}));
    }
}

TEST(HSUtils, MaskSecretsHidesSecretAndTokenValuesOnly) {
    struct Case {
        const char* text;
        const char* masked;
    };
    // Only a string value behind a real key is masked. An escaped quote does not end the value, so
    // a\"b is hidden whole; the word inside other text, or as an escaped "token" within a string,
    // stays, and so does the number 5. A value with no closing quote is masked to the end of the
    // text and gets a quote.
    const Case cases[] = {
        {R"({"login": {"id": "1", "scheme": "basic", "secret": "dXNlcjpwYXNz"}})",
         R"({"login": {"id": "1", "scheme": "basic", "secret": "***"}})"},
        {R"({"ctrl":{"params":{"token":"a\"b","user":"usr1"},"code":200}})",
         R"({"ctrl":{"params":{"token":"***","user":"usr1"},"code":200}})"},
        {R"({"pub": {"content": "my secret: token"}})", R"({"pub": {"content": "my secret: token"}})"},
        {R"({"note": "\"token\": \"x\""})", R"({"note": "\"token\": \"x\""})"},
        {R"({"secret" : 5, "token" : "t"})", R"({"secret" : 5, "token" : "***"})"},
        {R"({"secret": "unterminated)", R"({"secret": "***")"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HSUtils::maskSecrets(c.text), c.masked);
    }
}

} // namespace
} // namespace hs::engine
