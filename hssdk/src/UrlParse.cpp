// The URL parser of the portability layer. It splits, in one pass from the left, schema,
// credentials, host (bracketed IPv6 or plain), port, path, query and fragment; the leading '/'
// of the path is dropped when a host or port ended at it.
#include "UrlParse.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hs::engine {

namespace {

// Appends one {name, value} pair; false when memory runs out.
bool appendQueryItem(url_field_t* record, char* name, char* value) {
    // The array grows by one item per call. On failure realloc leaves the old block in place, and
    // record->query still points to it, so the earlier items stay valid for url_free.
    auto* grown = static_cast<url_query_item*>(
        std::realloc(record->query, sizeof(url_query_item) * static_cast<size_t>(record->query_num + 1)));
    if (!grown) {
        // This function takes ownership of both texts, so they are freed here when no item can
        // hold them. Either may be null, which free accepts.
        std::free(name);
        std::free(value);
        return false;
    }
    record->query = grown;
    // The count goes up only as the slot is filled, so url_free never reads an unset item.
    record->query[record->query_num++] = {name, value};
    return true;
}

// name=value pairs separated by '&'; stops at the first part without '='.
void parse_query(url_field_t* record, const char* text) {
    const char* position = text;
    // A null text ends the loop at once. So does a trailing '&', after which position rests on the
    // terminator.
    while (position && *position) {
        const char* equals = std::strchr(position, '=');
        if (!equals) return;
        const char* ampersand = std::strchr(equals + 1, '&');
        // For "a=1&b=2" the first round copies "a" and "1", then moves to "b=2", whose value runs
        // to the end. An empty name or value is stored as null.
        char* name = url_strndup(position, static_cast<int>(equals - position));
        char* value = ampersand ? url_strndup(equals + 1, static_cast<int>(ampersand - equals - 1))
                                : url_strndup(equals + 1, -1);
        if (!appendQueryItem(record, name, value)) return;
        position = ampersand ? ampersand + 1 : nullptr;
    }
}

// Port text from start up to the next '/' or the end; returns where the path starts.
const char* takePort(url_field_t* record, const char* start) {
    // The port stays text and is not checked for digits: "8080/x" stores "8080" and returns "x".
    // Without a slash the returned pointer is at the terminator, so no path follows.
    const char* slash = std::strchr(start, '/');
    if (slash) {
        record->port = url_strndup(start, static_cast<int>(slash - start));
        return slash + 1;
    }
    record->port = url_strndup(start, -1);
    return start + std::strlen(start);
}

// Credentials before '@': "user:password@". False when a delimiter is missing.
bool takeCredentials(url_field_t* record, const char*& position) {
    // No '@' means no credentials, which is a success with position unmoved. Otherwise "u:p@h"
    // stores "u" and "p" and leaves position at "h".
    if (!std::strchr(position, '@')) return true;
    const char* colon = std::strchr(position, ':');
    if (!colon) return false;
    const char* at = std::strchr(colon + 1, '@');
    if (!at) return false;
    record->username = url_strndup(position, static_cast<int>(colon - position));
    record->password = url_strndup(colon + 1, static_cast<int>(at - colon - 1));
    position = at + 1;
    return true;
}

// Host and port; false when a '[' has no ']'.
bool takeHostAndPort(url_field_t* record, const char*& position) {
    if (*position == '[') {
        const char* close = std::strchr(position, ']');
        if (!close) return false;
        // The brackets are left out of the host: "[::1]:443/x" gives host "::1" and port "443".
        record->host = url_strndup(position + 1, static_cast<int>(close - position - 1));
        record->host_type = HOST_IPV6;
        // Reading close[1] stays in bounds because the terminator follows at the latest. Without a
        // port, position stays on the '/', so "[::1]/a" has the path "/a", while "[::1]:80/a" has
        // "a".
        position = close[1] == ':' ? takePort(record, close + 2) : close + 1;
        return true;
    }
    const char* colon = std::strchr(position, ':');
    const char* slash = std::strchr(position, '/');
    // A colon after the first slash belongs to the path, as in "h/a:b", and must not start a port.
    if (colon && (!slash || colon < slash)) {
        record->host = url_strndup(position, static_cast<int>(colon - position));
        position = takePort(record, colon + 1);
    } else if (slash) {
        record->host = url_strndup(position, static_cast<int>(slash - position));
        position = slash + 1;
    } else {
        record->host = url_strndup(position, -1);
        position += std::strlen(position);
    }
    record->host_type = host_is_ipv4(record->host) ? HOST_IPV4 : HOST_DOMAIN;
    return true;
}

// For "p?a=1#f" this stores path "p", one query item and fragment "f". An empty rest leaves all
// three unset.
void takePathQueryFragment(url_field_t* record, const char* position) {
    if (!*position) return;
    const char* question = std::strchr(position, '?');
    if (question) {
        record->path = url_strndup(position, static_cast<int>(question - position));
        const char* hash = std::strchr(question + 1, '#');
        // The copy ends the query before the '#', because parse_query reads up to a terminator. It
        // makes its own copies of names and values, so this one is freed right after.
        char* query = hash ? url_strndup(question + 1, static_cast<int>(hash - question - 1))
                           : url_strndup(question + 1, -1);
        if (hash) record->fragment = url_strndup(hash + 1, -1);
        parse_query(record, query);
        std::free(query);
        return;
    }
    const char* hash = std::strchr(position, '#');
    if (hash) {
        record->path = url_strndup(position, static_cast<int>(hash - position));
        record->fragment = url_strndup(hash + 1, -1);
    } else {
        record->path = url_strndup(position, -1);
    }
}

} // namespace

// Empty results become null, so callers cannot tell an empty part from an absent one or from a
// failed allocation. A length past the end of the text stops at its terminator.
char* url_strndup(const char* text, int length) {
    if (!text || length == 0) return nullptr;
    size_t count = length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
    if (count == 0) return nullptr;
    auto* copy = static_cast<char*>(std::malloc(count + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, count);
    copy[count] = '\0';
    return copy;
}

// Only the characters are tested, not the number or range of the parts, so "1.2" passes too. The
// cast is needed because isdigit is undefined for negative char values.
bool host_is_ipv4(const char* text) {
    if (!text) return false;
    for (const char* c = text; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)) && *c != '.') return false;
    return true;
}

url_field_t* url_parse(const char* text) {
    if (!text || !*text) return nullptr;
    const char* colon = std::strchr(text, ':');
    if (!colon || std::strncmp(colon + 1, "//", 2) != 0) return nullptr;
    // Zeroed memory makes every pointer null and query_num 0, so url_free can release a record at
    // any stage of parsing.
    auto* record = static_cast<url_field_t*>(std::calloc(1, sizeof(url_field_t)));
    if (!record) return nullptr;
    record->href = url_strndup(text, -1);
    record->schema = url_strndup(text, static_cast<int>(colon - text));
    const char* position = colon + 3;
    if (!takeCredentials(record, position) || !takeHostAndPort(record, position)) {
        url_free(record);
        return nullptr;
    }
    takePathQueryFragment(record, position);
    return record;
}

void url_free(url_field_t* record) {
    if (!record) return;
    std::free(record->href);
    std::free(record->schema);
    std::free(record->username);
    std::free(record->password);
    std::free(record->host);
    std::free(record->port);
    std::free(record->path);
    // The items' texts go before the array that holds their pointers.
    for (int i = 0; i < record->query_num; ++i) {
        std::free(record->query[i].name);
        std::free(record->query[i].value);
    }
    std::free(record->query);
    std::free(record->fragment);
    std::free(record);
}

void url_field_print(const url_field_t* record) {
    if (!record) return;
    // Indexed by host_type, so the order must match the values of url_host_type.
    static const char* const kHostTypes[] = {"host ipv4", "host ipv6", "host domain"};
    std::printf("\nurl field:\n");
    std::printf("  - href:     '%s'\n", record->href ? record->href : "");
    std::printf("  - schema:   '%s'\n", record->schema ? record->schema : "");
    if (record->username) std::printf("  - username: '%s'\n", record->username);
    if (record->password) std::printf("  - password: '***'\n"); // never print a secret
    if (record->host) std::printf("  - %s: '%s'\n", kHostTypes[record->host_type], record->host);
    if (record->port) std::printf("  - port:     '%s'\n", record->port);
    if (record->path) std::printf("  - path:     '%s'\n", record->path);
    for (int i = 0; i < record->query_num; ++i)
        std::printf("  - query %d:  '%s' = '%s'\n", i, record->query[i].name ? record->query[i].name : "",
                    record->query[i].value ? record->query[i].value : "");
    if (record->fragment) std::printf("  - fragment: '%s'\n", record->fragment);
}

} // namespace hs::engine
