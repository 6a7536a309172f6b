// A small URL parser: schema://[user:password@]host[:port][/path][?query][#fragment], with
// bracketed IPv6 hosts. Every text of the record is a separate copy on the system allocator;
// absent parts are null. Used by HSUtils::parseUrl.
#pragma once

namespace hs::engine {

enum url_host_type { HOST_IPV4 = 0, HOST_IPV6 = 1, HOST_DOMAIN = 2 };

struct url_query_item {
    char* name;
    char* value;
};

struct url_field_t {
    url_host_type host_type;
    char* href;
    char* schema;
    char* username;
    char* password;
    char* host;
    char* port;
    char* path;
    int query_num;
    url_query_item* query; // query_num items
    char* fragment;
};

// A new record, or null when text is null, empty or not of the form above. Release with url_free.
url_field_t* url_parse(const char* text);
// Releases every text, every query item and the record; null is ignored.
void url_free(url_field_t* record);
// Prints the fields to standard output.
void url_field_print(const url_field_t* record);

// A copy of length characters (negative: the whole text; 0 gives null), on the system allocator.
char* url_strndup(const char* text, int length);
// True when text is not null and consists only of digits and dots.
bool host_is_ipv4(const char* text);

} // namespace hs::engine
