// How the messaging library, the chat service and the benchmark's echo write on a libwebsockets
// connection: OpenSSL keeps its record buffers, and a writable callback writes several messages.
#pragma once

#include <libwebsockets.h>
#include <openssl/ssl.h>

namespace wsdeflate {

// Messages written in one writable callback at most: a burst does not cost a service pass per
// message, and receiving still gets its turn.
constexpr int kMessagesPerWritable = 16;

// Whether a writable callback that has written `written` messages may write another. The pipe
// counts as choked while a deflate extension still drains the last one, so nothing is written
// into it.
inline bool mayWriteAnother(lws* wsi, int written) {
    return written < kMessagesPerWritable && !lws_send_pipe_choked(wsi);
}

// libwebsockets asks OpenSSL to free a connection's record buffers after every read and write;
// kept instead (about 34 KiB per connection), a message costs no allocation of them.
inline void keepTlsRecordBuffers(lws* wsi) {
    if (SSL* ssl = lws_get_ssl(wsi)) SSL_clear_mode(ssl, SSL_MODE_RELEASE_BUFFERS);
}

} // namespace wsdeflate
