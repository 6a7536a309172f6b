// Memory, thread, waiting, time, file and socket wrappers of the portability layer.
#include "Portability.h"

#include "LogCore.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace hs::engine {

namespace {

// Wraps memory, threads, time, files and sockets in plain functions. Allocation goes through this
// one table, which can be replaced only until the first hs_malloc or hs_realloc: a block must be
// released by the allocator that made it. The zeroing and string-copying helpers build on
// hs_malloc, so their results belong to hs_free.
HsMemoryTable s_memory = {hs_libc_malloc, hs_libc_realloc, hs_libc_free};
// Set by the first hs_malloc or hs_realloc; after it the table may no longer change.
std::atomic<bool> s_memoryUsed{false};

// Kept open for the life of the process once opened.
std::mutex s_randomMutex;
// Guarded by s_randomMutex; while it is negative, each hs_random call tries to open the device
// again.
int s_randomFd = -1;

} // namespace

void* hs_libc_malloc(size_t size) {
    return std::malloc(size);
}
void* hs_libc_realloc(void* pointer, size_t size) {
    return std::realloc(pointer, size);
}
void hs_libc_free(void* pointer) {
    std::free(pointer);
}

void* hs_malloc(size_t size) {
    s_memoryUsed.store(true, std::memory_order_relaxed);
    return s_memory.allocate(size);
}

void* hs_realloc(void* pointer, size_t size) {
    s_memoryUsed.store(true, std::memory_order_relaxed);
    return s_memory.reallocate(pointer, size);
}

void hs_free(void* pointer) {
    s_memory.release(pointer);
}

void* hs_malloc0(size_t size) {
    void* pointer = hs_malloc(size);
    if (pointer) std::memset(pointer, 0, size);
    return pointer;
}

char* hs_strdup(const char* text) {
    if (!text) return nullptr;
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(hs_malloc(length + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

char* hs_strndup(const char* text, size_t n) {
    if (!text) return nullptr;
    // Reads at most n bytes, so text needs no terminator within them: "abcdef" with n = 3
    // allocates 4 bytes and gives "abc".
    size_t length = strnlen(text, n);
    auto* copy = static_cast<char*>(hs_malloc(length + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

void hs_set_memory_functions(const HsMemoryTable* table) {
    if (s_memoryUsed.load(std::memory_order_relaxed)) {
        ms_fatal("hs_set_memory_functions() must be called before first use of hs_malloc or hs_realloc");
        return;
    }
    // The table is copied, so the caller's need not outlive the call; null keeps the current one.
    if (table) s_memory = *table;
}

int __hs_thread_create(pthread_t* handle, const pthread_attr_t* attributes, void* (*entry)(void*),
                       void* argument) {
    // pthread_create reads the attributes only during the call, which is as good as a copy.
    return pthread_create(handle, attributes, entry, argument);
}

int __hs_thread_join(pthread_t handle, void** result) {
    int rc = pthread_join(handle, result);
    // The pthread calls return their error number instead of setting errno, hence strerror(rc).
    if (rc != 0) ms_error("pthread_join error: %s", std::strerror(rc));
    return rc;
}

pthread_t __hs_thread_self() {
    return pthread_self();
}

void __hs_thread_setname(pthread_t, const char*) {}

void __hs_thread_getname(pthread_t, char*, size_t) {}

int __hs_cond_mono_init(pthread_cond_t* condition) {
    // Default attributes make the condition use the wall clock, which the deadline of the timed
    // wait must match.
    return pthread_cond_init(condition, nullptr);
}

int __hs_cond_mono_time_wait(pthread_cond_t* condition, pthread_mutex_t* mutex, int ms) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The sum can pass one second, and the wait rejects a tv_nsec of 1000000000 or more, so the
    // excess is carried. With tv_usec 700000 and ms 1500 it is 1200000000: tv_sec grows by 1 + 1
    // and tv_nsec is 200000000.
    long long nanoseconds =
        static_cast<long long>(now.tv_usec) * 1000 + static_cast<long long>(ms % 1000) * 1000000;
    struct timespec deadline;
    deadline.tv_sec = now.tv_sec + ms / 1000 + static_cast<time_t>(nanoseconds / 1000000000);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    int rc = pthread_cond_timedwait(condition, mutex, &deadline);
    // A spurious wakeup also gives 0, so the caller must check its own condition again.
    if (rc == 0) return 0;
    return rc == ETIMEDOUT ? -1 : -2;
}

void hs_get_cur_time(struct timespec* out) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    out->tv_sec = now.tv_sec;
    out->tv_nsec = now.tv_usec * 1000;
}

uint64_t hs_time_to_ms(const struct timespec& time) {
    // Adding half a millisecond before dividing rounds to nearest and may carry over: 1 s and
    // 999600000 ns gives 2000.
    return static_cast<uint64_t>(time.tv_sec) * 1000 +
           (static_cast<uint64_t>(time.tv_nsec) + 500000) / 1000000;
}

uint64_t hs_get_cur_time_ms() {
    struct timespec now;
    hs_get_cur_time(&now);
    return hs_time_to_ms(now);
}

void hs_sleep_ms(uint32_t ms) {
    struct timespec duration;
    duration.tv_sec = ms / 1000;
    duration.tv_nsec = static_cast<long>(ms % 1000) * 1000000;
    nanosleep(&duration, nullptr);
}

void hs_sleep_until(const struct timespec& time) {
    // The deadline is absolute, so repeating the call after a signal does not lengthen the sleep.
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &time, nullptr) == EINTR) {
    }
}

int hs_file_exist(const char* path) {
    if (!path) return -1;
    struct stat info;
    return stat(path, &info) == 0 ? 0 : -1;
}

uint32_t hs_random() {
    std::lock_guard<std::mutex> lock(s_randomMutex);
    if (s_randomFd < 0) s_randomFd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (s_randomFd < 0) {
        ms_error("Could not open /dev/urandom");
        return static_cast<uint32_t>(random());
    }
    uint32_t value = 0;
    // A short read counts as a failure too, so a partly filled value is never returned.
    if (read(s_randomFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
        ms_error("Reading /dev/urandom failed.");
        return static_cast<uint32_t>(random());
    }
    return value;
}

uint64_t hs_htonll(uint64_t value) {
    // Each half is swapped and the halves trade places: on a little-endian host 0x0102030405060708
    // becomes 0x0807060504030201.
    return (static_cast<uint64_t>(htonl(static_cast<uint32_t>(value))) << 32) |
           htonl(static_cast<uint32_t>(value >> 32));
}

uint64_t hs_timeval_to_ntp(const struct timeval& time) {
    // 2208988800 s lie between 1900 (the NTP epoch) and 1970.
    uint64_t seconds = static_cast<uint64_t>(time.tv_sec) + 2208988800ULL;
    // Scales microseconds to units of 1/2^32 s: 500000 gives 0x80000000. The shift needs the
    // 64-bit type.
    uint64_t fraction = (static_cast<uint64_t>(time.tv_usec) << 32) / 1000000;
    return (seconds << 32) | (fraction & 0xFFFFFFFFULL);
}

bool hs_is_multicast_addr(const char* address) {
    if (!address) return false;
    struct in_addr v4;
    if (inet_pton(AF_INET, address, &v4) == 1) return (ntohl(v4.s_addr) & 0xF0000000U) == 0xE0000000U;
    struct in6_addr v6;
    if (inet_pton(AF_INET6, address, &v6) == 1) return v6.s6_addr[0] == 0xFF;
    return false;
}

int set_non_blocking_socket(int socket) {
    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    int flags = fcntl(socket, F_GETFL, 0);
    if (flags < 0) return -1;
    return fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

int close_socket(int fd) {
    return close(fd);
}

} // namespace hs::engine
