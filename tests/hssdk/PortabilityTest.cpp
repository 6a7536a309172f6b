// The portability layer: URL parsing, time rounding, printf into new memory, the list, files and
// the refusal to swap the allocator once it was used.
#include "OList.h"
#include "Portability.h"
#include "StrPrintf.h"
#include "UrlParse.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace hs::engine {
namespace {

// Turns null into the text "(null)", so a part the parser left out matches an expected nullptr,
// while an empty string still counts as a different result.
const char* orNull(const char* text) {
    return text ? text : "(null)";
}

TEST(UrlParse, SplitsEveryPart) {
    struct Case {
        const char* url;
        url_host_type hostType;
        const char* schema;
        const char* username;
        const char* password;
        const char* host;
        const char* port;
        const char* path;
        // Expected pairs in the order they stand in the URL. A piece without '=' yields no pair:
        // "a=1&broken" gives just a=1, and "p?" gives none.
        std::vector<std::pair<const char*, const char*>> query;
        const char* fragment;
    };
    // The rows pin exact output. The path loses its leading slash ("im/path"), except after a
    // bracketed host without a port, where "/a" keeps it, and a lone "/" gives a null path. The
    // last two rows differ by a final '@': without it "user:pw" is host and port, with it the same
    // text is username and password and the host is null.
    const Case cases[] = {
        {"ws://10.1.2.3:8080/im/path?x=1&y=2#f",
         HOST_IPV4,
         "ws",
         nullptr,
         nullptr,
         "10.1.2.3",
         "8080",
         "im/path",
         {{"x", "1"}, {"y", "2"}},
         "f"},
        {"wss://[::1]/a", HOST_IPV6, "wss", nullptr, nullptr, "::1", nullptr, "/a", {}, nullptr},
        {"wss://[fe80::1]:443/im", HOST_IPV6, "wss", nullptr, nullptr, "fe80::1", "443", "im", {}, nullptr},
        {"https://chat.test",
         HOST_DOMAIN,
         "https",
         nullptr,
         nullptr,
         "chat.test",
         nullptr,
         nullptr,
         {},
         nullptr},
        {"https://chat.test/",
         HOST_DOMAIN,
         "https",
         nullptr,
         nullptr,
         "chat.test",
         nullptr,
         nullptr,
         {},
         nullptr},
        {"ws://u:secret@chat.test:80/p#top",
         HOST_DOMAIN,
         "ws",
         "u",
         "secret",
         "chat.test",
         "80",
         "p",
         {},
         "top"},
        {"ws://chat.test/p?", HOST_DOMAIN, "ws", nullptr, nullptr, "chat.test", nullptr, "p", {}, nullptr},
        {"ws://chat.test/p?#frag",
         HOST_DOMAIN,
         "ws",
         nullptr,
         nullptr,
         "chat.test",
         nullptr,
         "p",
         {},
         "frag"},
        {"ws://chat.test/p?a=1&broken",
         HOST_DOMAIN,
         "ws",
         nullptr,
         nullptr,
         "chat.test",
         nullptr,
         "p",
         {{"a", "1"}},
         nullptr},
        {"ws://chat.test/a/b:c",
         HOST_DOMAIN,
         "ws",
         nullptr,
         nullptr,
         "chat.test",
         nullptr,
         "a/b:c",
         {},
         nullptr},
        {"ws://user:pw", HOST_DOMAIN, "ws", nullptr, nullptr, "user", "pw", nullptr, {}, nullptr},
        {"ws://user:pw@", HOST_DOMAIN, "ws", "user", "pw", nullptr, nullptr, nullptr, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        url_field_t* record = url_parse(c.url);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->href, c.url);
        EXPECT_EQ(record->host_type, c.hostType);
        EXPECT_STREQ(orNull(record->schema), orNull(c.schema));
        EXPECT_STREQ(orNull(record->username), orNull(c.username));
        EXPECT_STREQ(orNull(record->password), orNull(c.password));
        EXPECT_STREQ(orNull(record->host), orNull(c.host));
        EXPECT_STREQ(orNull(record->port), orNull(c.port));
        EXPECT_STREQ(orNull(record->path), orNull(c.path));
        EXPECT_STREQ(orNull(record->fragment), orNull(c.fragment));
        // Fatal on mismatch, because the loop below indexes record->query by the expected count
        // and would read past the parsed entries if there were fewer.
        ASSERT_EQ(record->query_num, static_cast<int>(c.query.size()));
        for (size_t i = 0; i < c.query.size(); ++i) {
            EXPECT_STREQ(orNull(record->query[i].name), c.query[i].first);
            EXPECT_STREQ(orNull(record->query[i].value), c.query[i].second);
        }
        url_free(record);
    }
    // No "//" after the first ':', an '@' without a ':' before it, a '[' without ']', nothing.
    for (const char* rejected :
         {"chat.test:80/path", "ws:/chat.test", "ws://user@chat.test", "ws://[::1", ""}) {
        SCOPED_TRACE(rejected);
        EXPECT_EQ(url_parse(rejected), nullptr);
    }
    // Null input is refused like malformed text, and url_free must accept the null that a refused
    // parse returns.
    EXPECT_EQ(url_parse(nullptr), nullptr);
    url_free(nullptr);
}

TEST(UrlParse, HostIsIpv4OnlyForDigitsAndDots) {
    EXPECT_TRUE(host_is_ipv4("10.0.0.1"));
    // The check looks at the characters alone, so a number without dots passes although it lacks
    // the four-part form.
    EXPECT_TRUE(host_is_ipv4("1234"));
    EXPECT_FALSE(host_is_ipv4("10.0.0.1a"));
    EXPECT_FALSE(host_is_ipv4(nullptr));
    // A length of 0 gives null, not an empty string, while -1 below copies up to the terminator.
    EXPECT_EQ(url_strndup("abc", 0), nullptr);
    char* whole = url_strndup("abc", -1);
    EXPECT_STREQ(whole, "abc");
    std::free(whole);
}

TEST(PortabilityTime, RoundsToTheNearestMillisecond) {
    struct Case {
        time_t seconds;
        long microseconds;
        uint64_t ms;
    };
    // Half a millisecond rounds up: 499 us stays at 12000 and 500 us gives 12001. The 999500 us
    // row checks the carry into the next second, 13000.
    const Case cases[] = {{12, 499, 12000},    {12, 500, 12001},    {12, 0, 12000},
                          {12, 999499, 12999}, {12, 999500, 13000}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s " + std::to_string(c.microseconds) + " us");
        // timespec holds nanoseconds, hence the factor of 1000 on the microseconds.
        struct timespec time {
            c.seconds, c.microseconds * 1000
        };
        EXPECT_EQ(hs_time_to_ms(time), c.ms);
    }
    uint64_t before = hs_get_cur_time_ms();
    EXPECT_GE(hs_get_cur_time_ms(), before);
    EXPECT_GT(before, 1500000000000ULL); // a wall-clock time, not time since boot
}

// Wraps the va_list function so that a test can call it with plain arguments. The buffer sizes
// tried are recorded in passes, and the text is copied into a std::string and freed here, so
// callers own nothing.
std::string formatTraced(std::vector<size_t>* passes, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* text = hs_strdup_vprintf_traced(format, arguments, passes);
    va_end(arguments);
    std::string result = text ? text : "(null)";
    hs_free(text);
    return result;
}

TEST(StrPrintf, GrowsTheBufferOnceWhenTheTextDoesNotFit) {
    struct Case {
        size_t length;
        std::vector<size_t> passes;
    };
    // The first pass has 200 bytes including the terminator, so 199 characters fit and 200 do not.
    // The second pass asks for exactly the length plus one, as in 500 giving 501, and so no third
    // is needed.
    const Case cases[] = {
        {0, {200}}, {199, {200}}, {200, {200, 201}}, {500, {200, 501}}, {70000, {200, 70001}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string expected(c.length, 'x');
        std::vector<size_t> passes;
        EXPECT_EQ(formatTraced(&passes, "%s", expected.c_str()), expected);
        EXPECT_EQ(passes, c.passes);
    }
}

TEST(StrPrintf, PrintfAndConcatenate) {
    char* text = hs_strdup_printf("%s=%d", "port", 8080);
    EXPECT_STREQ(text, "port=8080");
    // The returned pointer replaces the one passed in, and just that result is freed afterwards.
    text = hs_strcat_printf(text, ", %s", "secure");
    EXPECT_STREQ(text, "port=8080, secure");
    hs_free(text);
    // A null start counts as empty text, so the result is simply the formatted part.
    char* fresh = hs_strcat_printf(nullptr, "%d", 7);
    EXPECT_STREQ(fresh, "7");
    hs_free(fresh);
    EXPECT_EQ(hs_strdup(nullptr), nullptr);
    char* cut = hs_strndup("abcdef", 3);
    EXPECT_STREQ(cut, "abc");
    hs_free(cut);
}

// Collects the data by following next and checks on the way that each prev names the node just
// visited, null for the head. Every comparison that uses it therefore tests both link directions.
std::vector<intptr_t> values(o_list* list) {
    std::vector<intptr_t> result;
    const o_list* previous = nullptr;
    for (o_list* node = list; node; node = node->next) {
        EXPECT_EQ(node->prev, previous);
        result.push_back(reinterpret_cast<intptr_t>(node->data));
        previous = node;
    }
    return result;
}

// Packs a small integer into the data pointer. It is never dereferenced, so the items own no
// memory.
void* item(intptr_t value) {
    return reinterpret_cast<void*>(value);
}

TEST(OList, KeepsLinksBothWays) {
    // A null pointer is the empty list. Each call may change the head, so its result has to be
    // stored, as the prepend below shows.
    o_list* list = o_list_append(nullptr, item(2));
    list = o_list_append(list, item(3));
    list = o_list_prepend(list, item(1));
    EXPECT_EQ(values(list), (std::vector<intptr_t>{1, 2, 3}));
    list = o_list_remove(list, item(2));
    EXPECT_EQ(values(list), (std::vector<intptr_t>{1, 3}));
    // The link removed is the head itself, so the result must be the node after it.
    list = o_list_remove_link(list, list);
    EXPECT_EQ(values(list), (std::vector<intptr_t>{3}));
    list = o_list_remove(list, item(9)); // absent: unchanged
    EXPECT_EQ(values(list), (std::vector<intptr_t>{3}));
    o_list_free(list);

    static int released;
    released = 0; // static, so the capture-free callback can count; reset for repeated runs
    o_list* owned = o_list_append(o_list_append(nullptr, item(1)), item(2));
    EXPECT_EQ(o_list_free_with_data(owned, [](void*) { ++released; }), nullptr);
    EXPECT_EQ(released, 2);
}

TEST(PortabilityFiles, ExistenceUsesTheSystemCallSense) {
    test::TempDir dir;
    std::string file = dir.path() + "/present";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is looked up.
    std::ofstream(file) << "x";
    // 0 means present and -1 absent, so the result must not be read as a boolean. A directory
    // counts as present too.
    EXPECT_EQ(hs_file_exist(file.c_str()), 0);
    EXPECT_EQ(hs_file_exist(dir.path().c_str()), 0);
    EXPECT_EQ(hs_file_exist((dir.path() + "/absent").c_str()), -1);
    EXPECT_EQ(hs_file_exist(nullptr), -1);
}

TEST(PortabilityWait, TimedWaitReportsTimeOutAndSignal) {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t condition;
    ASSERT_EQ(__hs_cond_mono_init(&condition), 0);
    pthread_mutex_lock(&mutex);
    EXPECT_EQ(__hs_cond_mono_time_wait(&condition, &mutex, 1), -1);
    // The signaller needs the mutex, which the wait releases: the signal cannot come too early.
    bool signalled = false;
    std::thread signaller([&] {
        pthread_mutex_lock(&mutex);
        signalled = true;
        pthread_cond_signal(&condition);
        pthread_mutex_unlock(&mutex);
    });
    int result = 0;
    // The flag, not the wake-up, decides: a spurious return of 0 goes round again, while -1 on
    // time-out ends the loop and fails the checks below.
    while (!signalled && (result = __hs_cond_mono_time_wait(&condition, &mutex, 20000)) == 0) {
    }
    EXPECT_TRUE(signalled);
    EXPECT_EQ(result, 0);
    // Released before the join, since the signaller needs the mutex to finish and would otherwise
    // block for ever if the wait had timed out first.
    pthread_mutex_unlock(&mutex);
    signaller.join();
    pthread_cond_destroy(&condition);
}

TEST(PortabilityThreads, CreateAndJoin) {
    pthread_t handle;
    int value = 0;
    ASSERT_EQ(__hs_thread_create(
                  &handle, nullptr,
                  [](void* argument) -> void* {
                      *static_cast<int*>(argument) = 42;
                      return argument;
                  },
                  &value),
              0);
    void* result = nullptr;
    // The join hands back the pointer the thread returned and orders its write of 42 before the
    // read below.
    EXPECT_EQ(__hs_thread_join(handle, &result), 0);
    EXPECT_EQ(result, &value);
    EXPECT_EQ(value, 42);
}

TEST(PortabilityNumbers, ByteOrderNtpAndMulticast) {
    EXPECT_EQ(hs_htonll(0x0102030405060708ULL), 0x0807060504030201ULL);
    struct timeval time {
        0, 500000
    };
    // The upper 32 bits count seconds from 1900, which is 2208988800 at the Unix epoch. The lower
    // 32 are a binary fraction, so 500000 us, half a second, becomes 0x80000000.
    EXPECT_EQ(hs_timeval_to_ntp(time), (2208988800ULL << 32) | 0x80000000ULL);
    struct Case {
        const char* address;
        bool multicast;
    };
    // The IPv4 rows sit at or next to the edges of the multicast range, 224 to 239 in the first
    // byte. Text that is no address gives false.
    const Case cases[] = {{"224.0.0.1", true},      {"239.255.255.255", true}, {"223.255.255.255", false},
                          {"240.0.0.1", false},     {"ff02::1", true},         {"fe80::1", false},
                          {"not an address", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(hs_is_multicast_addr(c.address), c.multicast);
    }
}

TEST(PortabilityDeathTest, AllocatorCannotChangeAfterUse) {
    // This style runs the test binary afresh for the child instead of carrying on from a bare
    // fork, which matters in a process where other tests start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This allocation counts as the first use, so it must come before the attempt to install a
    // table.
    hs_free(hs_malloc(8));
    HsMemoryTable table = {hs_libc_malloc, hs_libc_realloc, hs_libc_free};
    // The call runs in a child process, so its abort leaves this one alive. The message is matched
    // as a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(hs_set_memory_functions(&table),
                 "hs_set_memory_functions\\(\\) must be called before first use of hs_malloc or hs_realloc");
}

} // namespace
} // namespace hs::engine
