// The lowest layer of the messaging library: memory, thread, waiting, time, file and small
// system wrappers that the rest of the library calls instead of the system directly. Plain
// functions in the hs_ style; thread and condition helpers carry a leading double underscore.
// The logger core, the list, the printf helpers and the URL parser have headers of their own.
#pragma once

#include <pthread.h>
#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace hs::engine {

// The allocator the library's hs_malloc family uses: {allocate, reallocate, release}.
struct HsMemoryTable {
    void* (*allocate)(size_t size);
    void* (*reallocate)(void* pointer, size_t size);
    void (*release)(void* pointer);
};

void* hs_libc_malloc(size_t size);
void* hs_libc_realloc(void* pointer, size_t size);
void hs_libc_free(void* pointer);

// Allocate through the table; the first call marks the allocator as used.
void* hs_malloc(size_t size);
void* hs_realloc(void* pointer, size_t size);
void hs_free(void* pointer);
// hs_malloc then zero-fill; a failed allocation stays null.
void* hs_malloc0(size_t size);
// Copies on hs_malloc, released with hs_free; null gives null.
char* hs_strdup(const char* text);
// Copy of at most n characters of text; null gives null.
char* hs_strndup(const char* text, size_t n);
// Replaces the allocator. Must run before the first hs_malloc or hs_realloc: afterwards it is a
// fatal error that ends the process.
void hs_set_memory_functions(const HsMemoryTable* table);

// Threads: 0 or the system error number. The join logs its failure at error level.
int __hs_thread_create(pthread_t* handle, const pthread_attr_t* attributes, void* (*entry)(void*),
                       void* argument);
int __hs_thread_join(pthread_t handle, void** result);
pthread_t __hs_thread_self();
// Thread names are not set on this platform; both calls do nothing.
void __hs_thread_setname(pthread_t handle, const char* name);
void __hs_thread_getname(pthread_t handle, char* name, size_t size);

// Condition helpers. The timed wait needs the caller to hold mutex; its deadline is on the wall
// clock. Returns 0 when signalled, -1 when the time ran out, -2 on any other error.
int __hs_cond_mono_init(pthread_cond_t* condition);
int __hs_cond_mono_time_wait(pthread_cond_t* condition, pthread_mutex_t* mutex, int ms);

// Wall-clock time: seconds and nanoseconds (microsecond resolution).
void hs_get_cur_time(struct timespec* out);
// Wall-clock milliseconds since 1970, the nanoseconds rounded to the nearest millisecond.
uint64_t hs_get_cur_time_ms();
// The rounding rule of hs_get_cur_time_ms for a given time.
uint64_t hs_time_to_ms(const struct timespec& time);
// One sleep; an interrupted sleep is not resumed.
void hs_sleep_ms(uint32_t ms);
// Sleeps until the wall-clock time, resuming after interruptions.
void hs_sleep_until(const struct timespec& time);

// 0 when the path exists, -1 when it does not (the sense of the system call, not of the name).
int hs_file_exist(const char* path);

// Four random bytes from /dev/urandom, or random() when it cannot be read (logged).
uint32_t hs_random();
// 64-bit value to network byte order.
uint64_t hs_htonll(uint64_t value);
// NTP timestamp of a time: seconds since 1900 in the upper half, the fraction in the lower.
uint64_t hs_timeval_to_ntp(const struct timeval& time);
// Whether an IPv4 or IPv6 text address is a multicast address.
bool hs_is_multicast_addr(const char* address);
int set_non_blocking_socket(int socket);
int close_socket(int fd);

} // namespace hs::engine
