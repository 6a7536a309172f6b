// ThreadSanitizer suppressions of the messaging tests. libwebsockets formats every log line in
// one static buffer (_lws_logv); with the chat service and our client both in this process, two
// service threads may log at once. The library alone has one libwebsockets user and no such race.
// OpenSSL frees its locks at exit (CRYPTO_THREAD_lock_free from its atexit handler) while the
// shared TLS chat service, deliberately never stopped, may still take one on its thread.
extern "C" const char* __tsan_default_suppressions() {
    return "race:_lws_logv\n"
           "race:CRYPTO_THREAD_lock_free\n";
}
