// The yardstick of the facade benchmark: a libwebsockets + jansson echo service and client over
// TLS on loopback, with or without permessage-deflate (the project's own extension, offered and
// answered as the library and chatd do). The service parses each text and answers with an acknowledgement of
// its id, as the chat service answers a publication; the client parses the answer. Each runs its
// own service thread; the client is driven from the benchmark thread, which queues a text, wakes
// the client's thread and waits for the answer, as the library's callers do.
#pragma once

#include <libwebsockets.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class EchoServer {
public:
    // Listens on 127.0.0.1 at a free port with the certificate and key.
    EchoServer(const std::string& certFile, const std::string& keyFile, bool deflate);
    ~EchoServer();
    int port() const { return m_port; }
    // CPU time the service thread has used so far.
    std::chrono::nanoseconds serviceCpuTime();

private:
    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) noexcept;

    lws_context* m_context = nullptr;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class EchoClient {
public:
    // Connects to localhost:port, trusting caFile; check isConnected().
    EchoClient(int port, const std::string& caFile, bool deflate);
    ~EchoClient();
    bool isConnected();
    // Queues text and returns at once (any thread).
    void send(const std::string& text);
    // Waits until at least count echoes arrived in all; false after the patience ran out.
    bool waitEchoes(uint64_t count);

private:
    static int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) noexcept;
    int onEvent(lws* wsi, lws_callback_reasons reason, void* in, size_t len);
    int writeNext(lws* wsi);

    lws_context* m_context = nullptr;
    lws* m_wsi = nullptr; // service thread only
    std::mutex m_mutex;   // guards the fields below
    std::condition_variable m_changed;
    std::deque<std::string> m_outbox;
    std::string m_receiving;
    uint64_t m_echoes = 0; // answers that parsed and carried an id
    bool m_connected = false;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_thread;
};
