// OpenSSL-backed helpers: random text, base64 decoding, salted digests, time stamps.
#include "tools/chatd/Tokens.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <vector>

namespace chatd {

// Makes random text, decodes base64, digests salted text with SHA-256 and writes UTC time stamps,
// as free functions that share no state. Failure is handled in two ways: a random source or digest
// that fails ends the process, while text that is not base64 comes back as nullopt for the caller
// to handle. Digests are meant to be compared through sameDigest.
std::string randomText(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    // A service that cannot draw random tokens must not hand out guessable ones.
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) std::abort();
    // Four characters for each three bytes begun, and one for the NUL that EVP_EncodeBlock adds:
    // 16 bytes need 25, of which 24 are text, and 22 remain once the two '=' are dropped.
    std::string encoded(4 * ((bytes + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), raw.data(),
                                 static_cast<int>(raw.size()));
    encoded.resize(static_cast<size_t>(length));
    while (!encoded.empty() && encoded.back() == '=')
        encoded.pop_back();
    for (char& c : encoded) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return encoded;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string padded(text);
    // EVP_DecodeBlock takes whole groups of four only, so text that came without its padding gets
    // it back.
    while (padded.size() % 4 != 0)
        padded.push_back('=');
    if (padded.empty()) return std::string();
    std::string decoded(padded.size() / 4 * 3, '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                 reinterpret_cast<const unsigned char*>(padded.data()),
                                 static_cast<int>(padded.size()));
    if (length < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes; drop one per '='.
    size_t padding = 0;
    for (size_t i = padded.size(); i > 0 && padded[i - 1] == '='; --i)
        ++padding;
    // Three come from a lone last character, as in "A===", whose six bits do not make a byte.
    if (padding > 2) return std::nullopt;
    // "QUI=" decodes to 3 bytes, and less its one '=' leaves "AB".
    decoded.resize(static_cast<size_t>(length) - padding);
    return decoded;
}

Digest saltedDigest(std::string_view salt, std::string_view text) {
    Digest digest{};
    std::string input(salt);
    input.append(text);
    unsigned int size = 0;
    if (EVP_Digest(input.data(), input.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1)
        std::abort();
    // Wipes the joined copy of salt and text before its memory is freed; a plain memset there
    // could be optimized away.
    OPENSSL_cleanse(input.data(), input.size());
    return digest;
}

bool sameDigest(const Digest& a, const Digest& b) {
    // The time taken does not depend on where the digests differ, so it tells nothing about how
    // much of a guess matched.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string timestampNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    // Taken from the same reading of the clock as the seconds, so the two parts belong to one
    // moment.
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64]; // room for any int the compiler cannot rule out
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return text;
}

} // namespace chatd
