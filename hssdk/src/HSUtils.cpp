// HSUtils: digest, cipher and base64 through OpenSSL 3's EVP and BIO interfaces, conversions and
// the URL splitter.
#include "HSUtils.h"

#include "BuildInfo.h"
#include "HSLog.h"
#include "UrlParse.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace hs::engine {

namespace {

// Wraps OpenSSL for hashing, encrypting and base64, and adds conversions, id checks, masking for
// log lines and URL splitting. The helpers depend on their arguments alone, apart from an atomic
// platform code, so they can be called in any order. OpenSSL contexts and filter chains sit in
// owning pointers, which lets a function return early from any step without leaking them. Work on
// text goes through small local helpers that bound every copy and every number.
constexpr const char* kTag = "[hssdk::HSUtils]";
constexpr size_t kAesBlock = 16;

// Frees the whole chain, so a BIO pushed behind the held one goes with it. Until that push the
// second BIO has no owner and must be freed by hand.
struct BioFreeAll {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioFreeAll>;

// Releases the context on every return path, together with the key schedule it holds.
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Starts as unknown, which getPlatform() takes as its cue to fill it in.
std::atomic<int> s_platform{HS_PLATFORM_UNKNOWN};

// __DATE__ "Dec 13 2026" and __TIME__ "19:30:05" as "26-12-13 19:30:05".
std::string buildDate() {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* date = __DATE__;
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(date, kMonths[i], 3) == 0) month = i + 1;
    // The day starts at offset 4 and the year at offset 7. A day below ten is padded with a blank,
    // which atoi skips, so " 5" gives 5 and the format below prints it as "05".
    int day = std::atoi(date + 4);
    int year = std::atoi(date + 7);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %s", year % 100, month, day, __TIME__);
    return text;
}

// Copies at most size bytes of text, stopping at a NUL, into a zeroed area.
void copyTextInto(unsigned char* area, size_t size, const char* text, size_t length) {
    // Clearing first is what pads short input: 5 characters in a 16-byte area leave 11 zeros. No
    // terminator is added, so a full area is not a C string.
    std::memset(area, 0, size);
    for (size_t i = 0; i < size && i < length && text[i] != '\0'; ++i)
        area[i] = static_cast<unsigned char>(text[i]);
}

// The usual leading-digits rule (optional blanks and sign, then digits), kept within int.
int leadingDigits(const char* text) {
    if (!text) return 0;
    errno = 0;
    long value = std::strtol(text, nullptr, 10);
    // strtol already stops at the limits of long; where long is wider than int, these checks
    // narrow further, so "70000000000" gives INT_MAX instead of a wrapped number.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

std::string HSUtils::getGit() {
    return "compile date: " + buildDate() + ", branch: " + HSSDK_GIT_BRANCH + ", commit: " + HSSDK_GIT_COMMIT;
}

std::string HSUtils::sha1(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // One call covers init, update and final, and sets length to the digest's 20 bytes, from which
    // the loop below makes 40 digits.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1) {
        hs_error(kTag, "%s: EVP_Digest failed.", "sha1");
        return {};
    }
    std::string hex;
    // Two hex digits and the terminating NUL that snprintf writes.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        hex += pair;
    }
    return hex;
}

std::string HSUtils::aesEncode(const std::string& text, const std::string& key, const std::string& iv) {
    // The cipher reads only the first 16 bytes of this area. A shorter key is completed with zeros
    // and a longer one has no effect past its 16th character.
    unsigned char keyArea[64];
    unsigned char ivArea[kAesBlock];
    copyTextInto(keyArea, sizeof keyArea, key.c_str(), key.size());
    copyTextInto(ivArea, sizeof ivArea, iv.c_str(), iv.size());
    CipherPtr context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyArea, ivArea) != 1) {
        hs_message(kTag, "%s: EVP_EncryptInit_ex failed.", "aesEncode");
        return {};
    }
    // Must follow the init call. The loop supplies whole blocks only, so no padding is needed;
    // left on, it would append another 16-byte block that the other side doesn't expect.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    std::string result;
    unsigned char block[kAesBlock];
    // An update may write up to one block more than it is given, hence room for two.
    unsigned char out[kAesBlock * 2];
    int outLength = 0;
    // The context carries the chaining from one block to the next. A text of 20 bytes takes two
    // rounds: offset 0 copies 16 bytes, offset 16 copies 4 and leaves 12 zeros, giving 32 cipher
    // bytes.
    for (size_t offset = 0; offset < text.size(); offset += kAesBlock) {
        copyTextInto(block, sizeof block, text.data() + offset, text.size() - offset);
        if (EVP_EncryptUpdate(context.get(), out, &outLength, block, static_cast<int>(kAesBlock)) != 1) {
            hs_message(kTag, "%s: EVP_EncryptUpdate failed.", "aesEncode");
            return result;
        }
        result.append(reinterpret_cast<const char*>(out), static_cast<size_t>(outLength));
    }
    // With padding off this adds no bytes; it fails if a partial block were left over.
    if (EVP_EncryptFinal_ex(context.get(), out, &outLength) != 1) {
        hs_message(kTag, "%s: EVP_EncryptFinal_ex failed.", "aesEncode");
        return result;
    }
    result.append(reinterpret_cast<const char*>(out), static_cast<size_t>(outLength));
    return result;
}

std::string HSUtils::base64Encode(const std::string& text) {
    // The input may be a password: a failure names its size only.
    BioPtr chain(BIO_new(BIO_f_base64()));
    // A plain pointer, because the chain takes ownership once the two are joined.
    BIO* sink = BIO_new(BIO_s_mem());
    if (!chain || !sink) {
        // The sink isn't in the chain yet, so the owning pointer wouldn't free it. BIO_free
        // accepts null.
        BIO_free(sink);
        hs_error(kTag, "%s failure: %s", "base64Encode", "cannot create the base64 filter");
        return {};
    }
    // Without this flag the filter would break its output into lines.
    BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
    BIO_push(chain.get(), sink);
    int written = text.empty() ? 0 : BIO_write(chain.get(), text.data(), static_cast<int>(text.size()));
    BUF_MEM* memory = nullptr;
    // The flush has to come before the memory is read: it writes the last one or two bytes with
    // their "=" padding. For "abcd" only then are all 8 characters there.
    if (written <= 0 || BIO_flush(chain.get()) != 1 || BIO_get_mem_ptr(sink, &memory) != 1 || !memory ||
        memory->length == 0) {
        hs_error(kTag, "%s failure: %s", "base64Encode",
                 ("input of " + std::to_string(text.size()) + " bytes").c_str());
        return {};
    }
    // Copied out because the buffer belongs to the sink and goes with the chain on return.
    return std::string(memory->data, memory->length);
}

std::string HSUtils::base64Decode(const std::string& text) {
    BioPtr chain(BIO_new(BIO_f_base64()));
    // Reads the text in place without copying it, so text must outlive the chain, as it does
    // within this call.
    BIO* source = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    if (!chain || !source) {
        BIO_free(source);
        hs_error(kTag, "%s failure: %s", "base64Decode", "cannot create the base64 filter");
        return {};
    }
    // Lets the filter accept input that is one line without a newline at its end.
    BIO_set_flags(chain.get(), BIO_FLAGS_BASE64_NO_NL);
    BIO_push(chain.get(), source);
    // Four characters decode to at most three bytes; the extra one keeps the buffer from being
    // empty when the text is.
    std::vector<char> chunk(text.size() * 3 / 4 + 1);
    std::string result;
    for (;;) {
        int count = BIO_read(chain.get(), chunk.data(), static_cast<int>(chunk.size()));
        if (count == 0) break;
        // A negative count discards what earlier rounds decoded, so the caller never gets a
        // partial result from this path.
        if (count < 0) {
            hs_error(kTag, "%s failure: %s", "base64Decode",
                     ("input of " + std::to_string(text.size()) + " bytes").c_str());
            return {};
        }
        result.append(chunk.data(), static_cast<size_t>(count));
    }
    return result;
}

std::string HSUtils::uint64ToString(uint64_t value) {
    return std::to_string(value);
}

bool HSUtils::isExternalId(const std::string& text) {
    // One text per number: ids are compared as text, so "007" or twenty zeros would be another
    // member than 7 or the "0" that means none.
    static const std::string kMax = std::to_string(UINT64_MAX);
    // The largest value has 20 digits, so longer text is refused before its characters are looked
    // at.
    if (text.empty() || text.size() > kMax.size()) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    // "0" alone passes, while "00" and "07" don't.
    if (text.size() > 1 && text.front() == '0') return false;
    // Digits of the same count compare as their numbers do.
    return text.size() < kMax.size() || text <= kMax;
}

std::string HSUtils::externalIdFrom(const std::string& photoData) {
    return isExternalId(photoData) ? photoData : std::string(1, '0');
}

std::string HSUtils::toString(unsigned value) {
    return std::to_string(value);
}

std::string HSUtils::boolToString(bool flag) {
    return flag ? "true" : "false";
}

std::string HSUtils::toString(const HSError& error) {
    std::string text = "HSError[";
    text += "action: " + error.action;
    // Widened with its sign first, so a code of -1 prints as 18446744073709551615.
    text += ", code: " + std::to_string(static_cast<uint64_t>(static_cast<int64_t>(error.code)));
    text += ", msg: " + error.msg;
    text += ", args: (";
    for (const std::string& argument : error.args)
        text += argument + " ";
    text += ")]";
    return text;
}

std::string HSUtils::toString(_HS_PLATFORM platform) {
    static const char* const kNames[] = {"HS_PLATFORM_UNKNOWN",   "HS_PLATFORM_WIN",    "HS_PLATFORM_ANDROID",
                                         "HS_PLATFORM_OSX",       "HS_PLATFORM_IOS",    "HS_PLATFORM_AMLOGIC",
                                         "HS_PLATFORM_ALLWINNER", "HS_PLATFORM_TAVRIN", "HS_PLATFORM_OTHER"};
    int index = static_cast<int>(platform);
    // The table is indexed by the enum's value, so a new platform needs its name at the same
    // position, and this bound relies on HS_PLATFORM_OTHER being the last.
    if (index < 0 || index > HS_PLATFORM_OTHER) return "UNKNOWN";
    return kNames[index];
}

_HS_PLATFORM HSUtils::getPlatform() {
    int expected = HS_PLATFORM_UNKNOWN;
    // Takes effect only while the code is still unknown, so concurrent first calls agree on the
    // result.
    s_platform.compare_exchange_strong(expected, HS_PLATFORM_OSX);
    return static_cast<_HS_PLATFORM>(s_platform.load());
}

std::string HSUtils::maskSecrets(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    // Walks the text string by string, so a key is recognised only outside other strings.
    auto stringEnd = [&](size_t open) {
        // Takes the index of an opening quote and returns that of the closing one, or the text's
        // size if the string never ends.
        size_t at = open + 1;
        while (at < text.size() && text[at] != '"')
            at += text[at] == '\\' ? 2 : 1;
        // Stepping over a backslash at the very end can overshoot by one.
        return std::min(at, text.size());
    };
    auto skipBlanks = [&](size_t at) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return at;
    };
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '"') {
            result += text[at++];
            continue;
        }
        size_t close = stringEnd(at);
        std::string key = text.substr(at + 1, close - at - 1);
        // An unterminated string is copied to the end of the text, since append limits the count
        // itself; at then lies past the end and the loop stops.
        result.append(text, at, close - at + 1);
        at = close + 1;
        size_t colon = skipBlanks(at);
        // The colon tells a member's name from a value: in {"kind": "token"} the word is followed
        // by a brace and stays as it is.
        if ((key != "secret" && key != "token") || colon >= text.size() || text[colon] != ':') continue;
        size_t value = skipBlanks(colon + 1);
        // A value that isn't a string, such as a number or null, is left for the main loop to
        // copy.
        if (value >= text.size() || text[value] != '"') continue;
        // Keeps the colon and blanks as written, then skips the real value: {"token": "abc"}
        // becomes {"token": "***"}.
        result.append(text, at, value - at);
        result += "\"***\"";
        at = stringEnd(value) + 1;
    }
    return result;
}

std::string HSUtils::generateUUID() {
    std::string value;
    hs_message(kTag, "%s: %s", "generateUUID", value.c_str());
    return value;
}

int HSUtils::parseUrl(const std::string& url, std::string& schema, std::string& host, int& port) {
    url_field_t* record = url_parse(url.c_str());
    if (!record) {
        hs_error(kTag, "%s: parse [%s] failed", "parseUrl", url.c_str());
        return 1;
    }
    // The fields are copied, and the port converted, before url_free releases the record they are
    // read from.
    schema = record->schema ? record->schema : "";
    host = record->host ? record->host : "";
    port = record->port ? leadingDigits(record->port) : 0;
    url_free(record);
    hs_message(kTag, "%s: parse [%s] to [%s] [%s] [%d]", "parseUrl", url.c_str(), schema.c_str(),
               host.c_str(), port);
    return 0;
}

bool HSUtils::fileExist(const char* path) {
    bool exists = false;
    if (path && *path) {
        // Existence is judged by opening, so a file the process may not read counts as absent.
        if (FILE* file = std::fopen(path, "r")) {
            exists = true;
            std::fclose(file);
        }
    }
    hs_message(kTag, "%s: file=%s, ret=%d", "fileExist", path ? path : "null", exists ? 1 : 0);
    return exists;
}

int HSUtils::getProperty(const char* key, std::string& out, const char* defaultValue) {
    // A null default has to be replaced here, because a std::string can't be assigned from a null
    // pointer.
    out = defaultValue ? defaultValue : "";
    hs_message(kTag, "%s: key: %s, value: %s, default_value: %s", "getProperty", key ? key : "null",
               out.c_str(), defaultValue ? defaultValue : "null");
    return 0;
}

} // namespace hs::engine
